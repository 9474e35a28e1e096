#include "shell/common/xml_tools.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>

#include "engine/log.h"

namespace shell {
namespace xml {

const char* AttributeOf(const pugi::xml_node& node, const char* name) {
  pugi::xml_attribute a = node.attribute(name);
  return a ? a.value() : nullptr;
}

void ForEachChild(const pugi::xml_node& node, const char* name, const std::function<void(const pugi::xml_node&)>& fn) {
  for (pugi::xml_node child = node.child(name); child; child = child.next_sibling(name)) fn(child);
}

std::optional<std::string> ChildText(const pugi::xml_node& node, const char* name) {
  pugi::xml_node child = node.child(name);
  if (!child) return std::nullopt;
  return std::string(child.text().get());
}

std::string PathOf(const pugi::xml_node& node) {
  std::string path;
  for (pugi::xml_node n = node; n && n.type() == pugi::node_element; n = n.parent())
    path = "/" + std::string(n.name()) + path;
  return path;
}

float ParseFloat(const std::string& text, const pugi::xml_node& where, const char* what) {
  // The invariant form: optional sign, digits, '.', exponent; no locale.
  const char* begin = text.c_str();
  while (*begin == ' ' || *begin == '\t' || *begin == '\n' || *begin == '\r') ++begin;
  char* end = nullptr;
  errno = 0;
  const float v = std::strtof(begin, &end);
  while (end && (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r')) ++end;
  if (end == begin || *end != '\0' || errno == ERANGE)
    throw XmlError("There is an error in XML document: '" + engine::Log::Value(text, 200) + "' in " + PathOf(where) +
                   "/" + what + " is not a number");
  return v;
}

std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw XmlError("Could not read XML file '" + path + "'");
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void ParseDocument(const std::string& text, const char* rootName,
                   const std::function<void(const pugi::xml_node&)>& onRoot) {
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
  if (!parsed) {
    // Offsets become line and column, like other readers report them.
    int line = 1, column = 1;
    for (ptrdiff_t i = 0; i < parsed.offset && i < static_cast<ptrdiff_t>(text.size()); ++i) {
      if (text[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    throw XmlError("There is an error in XML document (" + std::to_string(line) + ", " + std::to_string(column) +
                   "): " + parsed.description());
  }
  pugi::xml_node root = doc.document_element();
  if (!root || std::string(root.name()) != rootName)
    throw XmlError("There is an error in XML document: <" + std::string(root ? root.name() : "") +
                   "> was not expected, the root element must be <" + rootName + ">");
  onRoot(root);
}

}  // namespace xml

void XmlTools::LogError(const char* message) { engine::Log::Error(message); }

}  // namespace shell

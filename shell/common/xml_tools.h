#pragma once
// Typed XML loading: a record type lists once how its members map to the
// attributes and child elements of its element, and TryLoadXml reads a whole
// document into the record tree.
//
//   struct Link {
//     std::optional<std::string> name;
//     static void Describe(xml::Schema<Link>& s) { s.Attribute("name", &Link::name); }
//   };
//   struct Doc {
//     static constexpr const char* kXmlRoot = "Doc";
//     std::optional<std::vector<Link>> links;  // <Link/> repeated, no wrapper
//     float ax = 0;                            // <ax>1.5</ax>
//     static void Describe(xml::Schema<Doc>& s) {
//       s.Elements("Link", &Doc::links);
//       s.Element("ax", &Doc::ax);
//     }
//   };
//
// Members the schema does not name are ignored; child elements may come in any
// order. An absent attribute or element leaves its member empty.
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pugi {
class xml_node;
}

namespace shell {
namespace xml {

// A malformed value or document; the message says where.
struct XmlError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Helpers the templates call, so that pugixml stays out of this header.
const char* AttributeOf(const pugi::xml_node& node, const char* name);  // null when absent
void ForEachChild(const pugi::xml_node& node, const char* name, const std::function<void(const pugi::xml_node&)>& fn);
std::optional<std::string> ChildText(const pugi::xml_node& node, const char* name);  // first child's text
float ParseFloat(const std::string& text, const pugi::xml_node& where, const char* what);
std::string PathOf(const pugi::xml_node& node);

template <class T>
class Schema;

template <class T>
void ReadRecord(const pugi::xml_node& node, T& out);

template <class T>
class Schema {
 public:
  using Reader = std::function<void(const pugi::xml_node&, T&)>;

  void Attribute(const char* name, std::optional<std::string> T::*member) {
    readers_.push_back([name, member](const pugi::xml_node& node, T& out) {
      if (const char* v = AttributeOf(node, name)) out.*member = v;
    });
  }
  // A single child record.
  template <class U>
  void Element(const char* name, std::optional<U> T::*member) {
    readers_.push_back([name, member](const pugi::xml_node& node, T& out) {
      bool seen = false;
      ForEachChild(node, name, [&](const pugi::xml_node& child) {
        if (seen) return;  // the first one counts
        seen = true;
        U value{};
        ReadRecord(child, value);
        out.*member = std::move(value);
      });
    });
  }
  // A child element whose text is a float in the invariant number form.
  void Element(const char* name, float T::*member) {
    readers_.push_back([name, member](const pugi::xml_node& node, T& out) {
      if (auto text = ChildText(node, name)) out.*member = ParseFloat(*text, node, name);
    });
  }
  void Element(const char* name, std::optional<std::string> T::*member) {
    readers_.push_back([name, member](const pugi::xml_node& node, T& out) {
      if (auto text = ChildText(node, name)) out.*member = *text;
    });
  }
  // Repeated child records without a wrapper element, in document order.
  template <class U>
  void Elements(const char* name, std::optional<std::vector<U>> T::*member) {
    readers_.push_back([name, member](const pugi::xml_node& node, T& out) {
      ForEachChild(node, name, [&](const pugi::xml_node& child) {
        if (!(out.*member)) out.*member = std::vector<U>{};
        U value{};
        ReadRecord(child, value);
        (out.*member)->push_back(std::move(value));
      });
    });
  }

  void Read(const pugi::xml_node& node, T& out) const {
    for (const auto& r : readers_) r(node, out);
  }

 private:
  std::vector<Reader> readers_;
};

template <class T>
const Schema<T>& SchemaOf() {
  static const Schema<T> schema = [] {
    Schema<T> s;
    T::Describe(s);
    return s;
  }();
  return schema;
}

template <class T>
void ReadRecord(const pugi::xml_node& node, T& out) {
  SchemaOf<T>().Read(node, out);
}

// Parses `text`; on success `root` is the document element, which must be
// named `rootName`. Throws XmlError with the reader's message otherwise.
void ParseDocument(const std::string& text, const char* rootName,
                   const std::function<void(const pugi::xml_node&)>& onRoot);
std::string ReadFileText(const std::string& path);  // throws XmlError

}  // namespace xml

class XmlTools {
 public:
  // True with `result` set when the file held a T; false (error logged) when
  // the file cannot be read, is not well-formed or has another root element.
  template <class T>
  static bool TryLoadXml(const std::string& path, std::optional<T>& result) {
    result.reset();
    try {
      const std::string text = xml::ReadFileText(path);
      xml::ParseDocument(text, T::kXmlRoot, [&](const pugi::xml_node& root) {
        T value{};
        xml::ReadRecord(root, value);
        result = std::move(value);
      });
    } catch (const std::exception& e) {
      result.reset();
      LogError(e.what());
      return false;
    }
    return result.has_value();
  }

 private:
  static void LogError(const char* message);
};

}  // namespace shell

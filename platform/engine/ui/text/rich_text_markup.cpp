/*
 * Turns marked-up text into one styled record per character, with the tags taken out, and a list
 * of links. ParseMarkup works in three passes: it collects the tags ReadTag accepts, pairs closing
 * tags with opening ones and drops those left without a partner, then walks the text with a stack
 * of the tags in force. Whatever is not accepted or paired stays in the text as ordinary
 * characters. Records keep the index of their source character, so positions can be traced back to
 * the input.
 */
#include "engine/ui/text/rich_text_markup.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/utf8.h"

namespace engine {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

enum class TagKind { Bold, Italic, Size, Color, Link, Superscript, VerticalOffset, Space };

// A tag found in the source. A partner of -1 means that no counterpart was found.
struct Tag {
  TagKind kind = TagKind::Bold;
  bool closing = false;
  int begin = 0, end = 0;  // codepoint range, brackets included
  int size = 0;
  float amount = 0;  // voffset, space
  bool em = false;   // amount in the current font size
  Rgba8 color{};
  std::string id;
  int partner = -1;
};

// Encodes the codepoints from `from` up to, not including, `to` as UTF-8, the form in which tag
// names are compared and link ids kept.
std::string Narrow(const std::u32string& s, size_t from, size_t to) {
  std::string out;
  for (size_t i = from; i < to; ++i) utf8::Append(s[i], out);
  return out;
}

// Strips one pair of equal quotes; a lone quote or a mismatched pair stays part of the value.
std::string Unquoted(std::string v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// The tag spelled by `inner` (the text between the brackets), if any.
std::optional<Tag> ReadTag(const std::string& inner, const MarkupOptions& options) {
  Tag tag;
  tag.kind = TagKind::Bold;
  std::string_view body = inner;
  if (!body.empty() && body.front() == '/') {
    tag.closing = true;
    body.remove_prefix(1);
  }
  // Only the first '=' splits, so <link="a=b"> has the id a=b. Without one, eq is npos and the
  // whole body is the name. Names are matched exactly: <B> is plain text.
  const size_t eq = body.find('=');
  const std::string name(body.substr(0, eq));
  const std::string value = eq == std::string_view::npos ? std::string() : Unquoted(std::string(body.substr(eq + 1)));
  const bool hasValue = eq != std::string_view::npos;
  if (tag.closing && hasValue) return std::nullopt;
  if (name == "b" && !hasValue) {
    tag.kind = TagKind::Bold;
  } else if (name == "i" && !hasValue) {
    tag.kind = TagKind::Italic;
  } else if (name == "size") {
    tag.kind = TagKind::Size;
    if (!tag.closing) {
      // At most four digits, so atoi cannot overflow; sizes run from 1 to 9999.
      if (value.empty() || value.size() > 4 ||
          !std::all_of(value.begin(), value.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
        return std::nullopt;
      tag.size = std::atoi(value.c_str());
      if (tag.size <= 0) return std::nullopt;
    }
  } else if (name == "color") {
    tag.kind = TagKind::Color;
    if (!tag.closing) {
      auto c = ParseMarkupColor(value);
      if (!c) return std::nullopt;
      tag.color = *c;
    }
  } else if (name == "sup" && options.labelTags && !hasValue) {
    tag.kind = TagKind::Superscript;
  } else if ((name == "voffset" || name == "space") && options.labelTags) {
    tag.kind = name == "space" ? TagKind::Space : TagKind::VerticalOffset;
    if (tag.kind == TagKind::Space && tag.closing) return std::nullopt;
    if (!tag.closing) {
      std::string number = value;
      // "1.5em" gives 1.5 with em set, while "12px" and "12" both give 12. A bare "em" is too
      // short to be stripped and fails as a number below.
      if (number.size() > 2 && number.compare(number.size() - 2, 2, "em") == 0) {
        tag.em = true;
        number.resize(number.size() - 2);
      } else if (number.size() > 2 && number.compare(number.size() - 2, 2, "px") == 0) {
        number.resize(number.size() - 2);
      }
      char* end = nullptr;
      tag.amount = std::strtof(number.c_str(), &end);
      // The whole string must be a number: "12abc" stops early, and "inf" or "nan" parse but are
      // not finite. Empty input needs its own test, since its end pointer would match.
      if (number.empty() || end != number.c_str() + number.size() || !std::isfinite(tag.amount)) return std::nullopt;
    }
  } else if (name == "link" && options.labelTags) {
    tag.kind = TagKind::Link;
    if (!tag.closing) {
      if (!hasValue) return std::nullopt;
      tag.id = value;
    }
  } else {
    return std::nullopt;
  }
  if (!tag.closing && !hasValue &&
      (tag.kind == TagKind::Size || tag.kind == TagKind::Color || tag.kind == TagKind::VerticalOffset))
    return std::nullopt;
  return tag;
}

}  // namespace

std::optional<Rgba8> ParseMarkupColor(std::string_view v) {
  if (!v.empty() && v.front() == '#') {
    if (v.size() != 7 && v.size() != 9) return std::nullopt;
    uint8_t ch[4] = {0, 0, 0, 255};
    // i is 0, 2, 4 and, with alpha, 6; the digits sit at i + 1 and i + 2. "#ff8000" gives 255,
    // 128, 0, and alpha stays 255.
    for (size_t i = 0; i + 1 < v.size(); i += 2) {
      const int hi = HexDigit(v[i + 1]), lo = i + 2 < v.size() ? HexDigit(v[i + 2]) : -1;
      if (hi < 0 || lo < 0) return std::nullopt;
      ch[i / 2] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return Rgba8{ch[0], ch[1], ch[2], ch[3]};
  }
  struct Named {
    std::string_view name;
    uint32_t rgb;
  };
  static constexpr Named kNames[] = {
      {"aqua", 0x00ffff},      {"black", 0x000000},   {"blue", 0x0000ff},    {"brown", 0xa52a2a},  {"cyan", 0x00ffff},
      {"darkblue", 0x0000a0},  {"fuchsia", 0xff00ff}, {"green", 0x008000},   {"grey", 0x808080},   {"gray", 0x808080},
      {"lightblue", 0xadd8e6}, {"lime", 0x00ff00},    {"magenta", 0xff00ff}, {"maroon", 0x800000}, {"navy", 0x000080},
      {"olive", 0x808000},     {"orange", 0xffa500},  {"purple", 0x800080},  {"red", 0xff0000},    {"silver", 0xc0c0c0},
      {"teal", 0x008080},      {"white", 0xffffff},   {"yellow", 0xffff00},
  };
  for (const auto& n : kNames)
    if (n.name == v)
      return Rgba8{static_cast<uint8_t>(n.rgb >> 16), static_cast<uint8_t>(n.rgb >> 8), static_cast<uint8_t>(n.rgb),
                   255};
  return std::nullopt;
}

// Replaces the contents of `out`, which can be reused between calls.
void ParseMarkup(const std::u32string& text, const MarkupOptions& options, MarkupResult& out) {
  out.chars.clear();
  out.links.clear();
  out.sourceLength = static_cast<int>(text.size());
  const int n = out.sourceLength;

  std::vector<Tag> tags;
  if (options.richText) {
    for (int i = 0; i < n; ++i) {
      if (text[static_cast<size_t>(i)] != U'<') continue;
      int close = i + 1;
      while (close < n && text[static_cast<size_t>(close)] != U'>' && text[static_cast<size_t>(close)] != U'<') ++close;
      // Another '<' before any '>' ends the attempt: in "a<b<i>" the first bracket stays text and
      // the scan still finds <i>.
      if (close >= n || text[static_cast<size_t>(close)] != U'>') continue;
      if (auto tag = ReadTag(Narrow(text, static_cast<size_t>(i) + 1, static_cast<size_t>(close)), options)) {
        tag->begin = i;
        tag->end = close + 1;
        tags.push_back(std::move(*tag));
        i = close;
      }
    }
    // A closing tag pairs with the innermost open tag of its kind.
    std::vector<int> open;
    for (int t = 0; t < static_cast<int>(tags.size()); ++t) {
      Tag& tag = tags[static_cast<size_t>(t)];
      if (!tag.closing) {
        open.push_back(t);
        continue;
      }
      // The search passes over open tags of other kinds, so crossed tags such as <b><i></b></i>
      // pair up as well.
      for (auto it = open.rbegin(); it != open.rend(); ++it)
        if (tags[static_cast<size_t>(*it)].kind == tag.kind) {
          tag.partner = *it;
          tags[static_cast<size_t>(*it)].partner = t;
          // erase takes a forward iterator; the base of the next reverse position is the element
          // `it` refers to.
          open.erase(std::next(it).base());
          break;
        }
    }
    // A <space> stands alone; an unclosed <voffset> lasts to the end of the
    // tag around it (the ruby markup leaves it open inside <sup>).
    std::erase_if(tags, [](const Tag& t) {
      return t.partner < 0 && t.kind != TagKind::Space && !(t.kind == TagKind::VerticalOffset && !t.closing);
    });  // partners shift: only kinds matter below
  }

  if (tags.empty()) {  // the common case: every character as it is
    StyledChar plain;
    plain.size = options.size;
    plain.style = options.style;
    out.chars.assign(static_cast<size_t>(n), plain);
    StyledChar* c = out.chars.data();
    for (int i = 0; i < n; ++i, ++c) {
      c->codepoint = text[static_cast<size_t>(i)];
      c->sourceIndex = i;
    }
    return;
  }

  // Walk the text with the stack of open (paired) tags.
  struct Active {
    // An open tag in force; size, color, link and rise matter only for the kind that sets them.
    TagKind kind;
    int size;
    Rgba8 color;
    int link;
    float rise;
    bool open;  // never closed
  };
  // The size in force: the innermost <size>, a third of it inside <sup>
  // (the width the ruby markup counts an annotation character as). An em
  // is the size without the <sup>.
  auto emSize = [&](const std::vector<Active>& stack) {
    int size = options.size;
    for (const Active& a : stack)
      if (a.kind == TagKind::Size) size = a.size;
    return size;
  };
  auto currentSize = [&](const std::vector<Active>& stack) {
    const int size = emSize(stack);
    // Size 36 becomes 12 and 20 becomes 7; size 1 would round to 0 and is held at 1. A nested
    // <sup> does not shrink the text again.
    for (const Active& a : stack)
      if (a.kind == TagKind::Superscript) return std::max(1, static_cast<int>(std::lround(size / 3.0)));
    return size;
  };
  std::vector<Active> active;
  // Tags are in source order and do not overlap, so one index that moves forward is enough.
  size_t nextTag = 0;
  // Counts, not flags: in <b><b>x</b>y</b> the y is still bold after the first closing tag.
  int bold = 0, italic = 0;
  for (int i = 0; i < n;) {
    if (nextTag < tags.size() && tags[nextTag].begin == i) {
      const Tag& tag = tags[nextTag++];
      if (tag.kind == TagKind::Space) {
        StyledChar& c = out.chars.emplace_back();
        c.codepoint = kSpaceTagChar;
        c.sourceIndex = i;
        c.size = currentSize(active);
        // With a size of 20, <space=2em> is 40 wide, inside <sup> too.
        c.space = tag.em ? tag.amount * static_cast<float>(emSize(active)) : tag.amount;
        i = tag.end;
        continue;
      }
      if (!tag.closing) {
        int link = -1;
        if (tag.kind == TagKind::Link) {
          // The entry is added when the tag opens, so links are in order of their opening tags and
          // one without text still has an entry.
          link = static_cast<int>(out.links.size());
          out.links.push_back({tag.id, {}});
        }
        const float rise = tag.kind != TagKind::VerticalOffset ? 0.f
                           : tag.em                            ? tag.amount * static_cast<float>(emSize(active))
                                                               : tag.amount;
        // Offsets in em were resolved above, at the size in force here; a later <size> does not
        // change them. Only the sign of partner is read, as its index went stale when tags were
        // erased.
        active.push_back({tag.kind, tag.size, tag.color, link, rise, tag.partner < 0});
        bold += tag.kind == TagKind::Bold;
        italic += tag.kind == TagKind::Italic;
      } else {
        // Takes the innermost entry that has a closing tag. For <sup><voffset=1em>x</sup> the
        // stack holds both; the offset above j goes first, which leaves j valid for the erase
        // after it.
        for (size_t j = active.size(); j-- > 0;)
          if (active[j].kind == tag.kind && !active[j].open) {
            // Offsets left open inside it end with it.
            for (size_t k = active.size(); k-- > j + 1;)
              if (active[k].open) active.erase(active.begin() + static_cast<ptrdiff_t>(k));
            active.erase(active.begin() + static_cast<ptrdiff_t>(j));
            break;
          }
        bold -= tag.kind == TagKind::Bold;
        italic -= tag.kind == TagKind::Italic;
      }
      i = tag.end;
      continue;
    }
    // Filled in place: a copy of a half-written record stalls on its stores.
    StyledChar& c = out.chars.emplace_back();
    c.codepoint = text[static_cast<size_t>(i)];
    c.sourceIndex = i;
    c.size = options.size;
    // Tags only add to the base style: text that is bold by its options stays bold outside <b>.
    c.style = MakeFontStyle(IsBold(options.style) || bold > 0, IsItalic(options.style) || italic > 0);
    if (!active.empty()) {
      c.size = currentSize(active);
      // The innermost offset replaces the outer ones; they are not summed.
      for (auto it = active.rbegin(); it != active.rend(); ++it)
        if (it->kind == TagKind::VerticalOffset) {
          c.rise = it->rise;
          break;
        }
      for (auto it = active.rbegin(); it != active.rend(); ++it)
        if (it->kind == TagKind::Color) {
          c.hasColor = true;
          c.color = it->color;
          break;
        }
      for (auto it = active.rbegin(); it != active.rend(); ++it)
        if (it->kind == TagKind::Link) {
          c.link = it->link;
          // The link's text gathers its visible characters without tags. Inside nested links a
          // character belongs to the innermost one only.
          utf8::Append(c.codepoint, out.links[static_cast<size_t>(c.link)].text);
          break;
        }
    }
    ++i;
  }
}

}  // namespace engine

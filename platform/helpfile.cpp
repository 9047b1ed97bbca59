// Help source parser. The file is ours, so anything outside the subset the viewer understands is
// refused with its line number rather than shown as a blank or guessed at.
#include "platform/helpfile.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <map>
#include <utility>

#include "platform/IException.h"
#include "platform/fileBytes.h"

// The result points into panels, so it must not be kept across a change to that container. Null
// tells the caller that no panel has the number.
const HelpPanel* HelpDocument::panel(unsigned long id) const {
  for (const HelpPanel& p : panels) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

namespace {

// Counted in bytes after symbols are resolved: "&bullet." takes 3 of the 47.
constexpr std::size_t maxDocumentTitle = 47;
// Far above any help file of ours; keeps a wrong file from taking the memory.
constexpr std::size_t maxHelpFileSize = 16 * 1024 * 1024;
// Numbers start at 1, because a link of 0 in a span or an open element means no target.
constexpr unsigned long maxPanelId = 64000;

struct Attribute {
  std::string name;  // lower case
  std::string value;
  // Tells "text=''", a value that is empty, from "compact", which has no '=' at all.
  bool hasValue = false;
};

struct Tag {
  std::string name;  // lower case
  std::vector<Attribute> attributes;
  // The line of the tag's colon; a tag may run over several lines, and most errors about it name
  // this one.
  int line = 0;

  // The name must be given in lower case, as the stored ones are. Names are unique within a tag
  // because readTag() refuses a second one.
  const Attribute* find(const char* attributeName) const {
    for (const Attribute& a : attributes) {
      if (a.name == attributeName) return &a;
    }
    return nullptr;
  }
};

// An open block (ul, ol, lines, xmp) or inline (hpN, link) element.
struct Open {
  std::string name;
  int line = 0;
  // Target panel of a link; 0 for the other elements and for links whose reference type has no
  // panel.
  unsigned long link = 0;
};

struct AllowedAttribute {
  const char* name;
  bool hasValue;
};

// The cast matters: passing a negative char, such as a UTF-8 byte where char is signed, to the
// ctype functions is undefined.
bool isLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
// The line feed is left out because the callers have to count lines at it.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The symbols of the subset; names are case-sensitive. Null for an unknown one.
const char* symbolText(const std::string& name) {
  static const std::map<std::string, const char*> symbols = {
      {"amp", "&"},  {"colon", ":"}, {"period", "."},         {"per", "."},
      {"apos", "'"}, {"lt", "<"},    {"gt", ">"},             {"bullet", "\xE2\x80\xA2"},
      {"rbl", " "},
  };
  auto it = symbols.find(name);
  return it == symbols.end() ? nullptr : it->second;
}

// handleTag() has no final else, so a name added here without a branch there would be accepted and
// silently do nothing.
const char* const knownTags[] = {
    "userdoc", "euserdoc", "title", "h1",  "h2",   "h3",     "h4",    "h5",     "h6",   "p",
    "ul",      "eul",      "ol",    "eol", "li",   "link",   "elink", "note",   "lines", "elines",
    "xmp",     "exmp",     "hp1",   "hp2", "hp3",  "hp4",    "hp5",   "hp6",    "hp7",  "hp8",
    "hp9",     "ehp1",     "ehp2",  "ehp3", "ehp4", "ehp5",  "ehp6",  "ehp7",   "ehp8", "ehp9",
};

bool isKnownTag(const std::string& name) {
  for (const char* t : knownTags) {
    if (name == t) return true;
  }
  return false;
}

// 1 to 9 for "hp1".."hp9" (or "ehp1".. with prefix "ehp"), 0 otherwise.
int emphasisLevel(const std::string& name, const char* prefix) {
  // The length test keeps the two prefixes apart: "ehp3" with prefix "hp" has 4 characters instead
  // of 3 and gives 0, with prefix "ehp" it gives 3.
  std::size_t n = std::strlen(prefix);
  if (name.size() != n + 1 || name.compare(0, n, prefix) != 0) return 0;
  char d = name[n];
  return d >= '1' && d <= '9' ? d - '0' : 0;
}

// 1 to 6 for "h1".."h6", 0 otherwise.
int headingLevel(const std::string& name) {
  if (name.size() != 2 || name[0] != 'h') return 0;
  return name[1] >= '1' && name[1] <= '6' ? name[1] - '0' : 0;
}

std::string display(const std::string& tagName) { return "':" + tagName + ".'"; }

// Reads the source once from front to back. step() picks the next piece; tags change the open
// elements and the current block, and text goes to that block in the style of the open inline
// elements. The source is held by reference and must outlive the parser. run() moves the document
// out, so a parser serves for one run.
class Parser {
 public:
  Parser(const std::string& source, const std::string& fileName) : s_(source), file_(fileName) {}

  HelpDocument run() {
    while (pos_ < s_.size()) step();
    if (phase_ == Phase::beforeDocument) fail(line_, "no ':userdoc.' in the file");
    if (phase_ == Phase::inDocument) fail(line_, "the file ends without ':euserdoc.'");
    // Links are checked after the whole source is read, since a link may name a panel defined
    // further down. The first bad one in source order is reported.
    for (const auto& [target, line] : links_) {
      if (!doc_.panel(target)) fail(line, "link to panel " + std::to_string(target) + ", which does not exist");
    }
    return std::move(doc_);
  }

 private:
  enum class Phase { beforeDocument, inDocument, afterDocument };

  // Does not return, so callers go on without an else: what follows a failed test may rely on it.
  [[noreturn]] void fail(int line, const std::string& what) const {
    throw IException(file_ + ":" + std::to_string(line) + ": " + what);
  }

  // Gives '\0' past the end. A NUL byte in the source looks the same, which is why readTag() tests
  // the position itself to detect the end.
  char peek(std::size_t ahead = 0) const {
    return pos_ + ahead < s_.size() ? s_[pos_ + ahead] : '\0';
  }

  // Takes one piece of input and moves pos_ past it. The control word test comes first because a
  // period has its special meaning in column 1 alone. A colon with no letter after it is plain
  // text, so "10:30" needs no symbol.
  void step() {
    if (lineStart_ && peek() == '.') {
      controlWord();
      return;
    }
    lineStart_ = false;
    char c = peek();
    if (c == '\r' && peek(1) == '\n') {
      ++pos_;
    } else if (c == '\n') {
      ++pos_;
      whitespace('\n');
      ++line_;
      lineStart_ = true;
    } else if (c == ':' && isLetter(peek(1))) {
      // readTag() has moved past the closing period by the time the tag is handled;
      // readHeadingText() relies on this to find the title there.
      handleTag(readTag());
    } else if (c == '&') {
      int line = line_;
      std::string name = readSymbol();
      symbol(name, line);
    } else if (c == ' ' || c == '\t') {
      ++pos_;
      whitespace(c);
    } else {
      ++pos_;
      // Text goes in byte by byte. The bytes of a UTF-8 character end up together because the
      // style cannot change between them, so they join the same span.
      visible(std::string(1, c), line_);
    }
  }

  // A line with a period in column 1: ".*" comment or ".br" line break; nothing else.
  void controlWord() {
    // The line is taken whole with its line feed, which does not reach whitespace(). A comment
    // between two lines thus adds no blank to flowing text and no empty line to an example.
    std::size_t end = s_.find('\n', pos_);
    if (end == std::string::npos) end = s_.size();
    std::string word = s_.substr(pos_, end - pos_);
    while (!word.empty() && isBlank(word.back())) word.pop_back();
    if (word.compare(0, 2, ".*") == 0) {
      // comment: skipped whole
    } else if (lower(word) == ".br") {
      lineBreak();
    } else {
      fail(line_, "unknown control word '" + word + "'");
    }
    pos_ = end;
    if (pos_ < s_.size()) {
      ++pos_;
      ++line_;
    }
    lineStart_ = true;
  }

  // At '&': reads "&name." and returns name.
  std::string readSymbol() {
    // The closing period is required: "R&D " fails here, and "R&D." fails later as an unknown
    // symbol.
    ++pos_;
    std::size_t start = pos_;
    while (isNameChar(peek())) ++pos_;
    std::string name = s_.substr(start, pos_ - start);
    if (name.empty()) fail(line_, "a bare '&': write '&amp.'");
    if (peek() != '.') fail(line_, "symbol '&" + name + "' is not closed by a period");
    ++pos_;
    return name;
  }

  // At ':': reads ":name attributes." up to its closing period. The tag may run over lines between
  // attributes; an attribute and its value stand on one line.
  Tag readTag() {
    // For ":link reftype=hd res=12." this gives the name "link" and the values "hd" and "12". The
    // first period outside quotes ends the tag, so a value that contains a period or a blank must
    // be quoted.
    Tag tag;
    tag.line = line_;
    ++pos_;
    std::size_t start = pos_;
    while (isNameChar(peek())) ++pos_;
    tag.name = lower(s_.substr(start, pos_ - start));
    // step() saw a letter after the colon, so the name is not empty here.
    if (!isKnownTag(tag.name)) fail(tag.line, "unknown tag " + display(tag.name));
    for (;;) {
      char c = peek();
      if (pos_ >= s_.size()) fail(tag.line, "tag " + display(tag.name) + " is not closed by a period");
      if (c == '.') {
        ++pos_;
        return tag;
      }
      if (c == '\n') {
        ++pos_;
        ++line_;
        continue;
      }
      if (isBlank(c)) {
        ++pos_;
        continue;
      }
      if (!isNameChar(c)) {
        fail(line_, std::string("unexpected '") + c + "' in tag " + display(tag.name));
      }
      Attribute a;
      std::size_t nameStart = pos_;
      while (isNameChar(peek())) ++pos_;
      a.name = lower(s_.substr(nameStart, pos_ - nameStart));
      if (peek() == '=') {
        ++pos_;
        a.hasValue = true;
        // A quoted value may be empty, unlike a bare one, and there is no way to write a quote
        // inside it.
        if (peek() == '\'') {
          ++pos_;
          std::size_t valueStart = pos_;
          while (pos_ < s_.size() && peek() != '\'' && peek() != '\n') ++pos_;
          if (peek() != '\'') {
            fail(line_, "the quoted value of '" + a.name + "' is not closed on its line");
          }
          a.value = s_.substr(valueStart, pos_ - valueStart);
          ++pos_;
        } else {
          std::size_t valueStart = pos_;
          while (pos_ < s_.size() && peek() != '.' && peek() != '\n' && !isBlank(peek())) ++pos_;
          a.value = s_.substr(valueStart, pos_ - valueStart);
          if (a.value.empty()) fail(line_, "attribute '" + a.name + "' has no value");
        }
      }
      // Refusing duplicates lets find() stop at its first match without hiding a second value.
      if (tag.find(a.name.c_str())) fail(line_, "attribute '" + a.name + "' given twice");
      tag.attributes.push_back(std::move(a));
    }
  }

  // Refuses every attribute of tag that is not in allowed, or that has a value where it should
  // not (or the other way round).
  void allow(const Tag& tag, std::initializer_list<AllowedAttribute> allowed) const {
    // Once this returns, an attribute allowed with a value is known to have one, so callers read
    // value without testing hasValue.
    for (const Attribute& a : tag.attributes) {
      const AllowedAttribute* match = nullptr;
      for (const AllowedAttribute& x : allowed) {
        if (a.name == x.name) match = &x;
      }
      if (!match) fail(tag.line, "unknown attribute '" + a.name + "' on " + display(tag.name));
      if (match->hasValue && !a.hasValue) fail(tag.line, "attribute '" + a.name + "' needs a value");
      if (!match->hasValue && a.hasValue) fail(tag.line, "attribute '" + a.name + "' takes no value");
    }
  }

  // The text of a heading: the rest of the tag's line, or the next line when the tag ends its line.
  // Symbols are resolved; blanks collapse.
  std::string readHeadingText() {
    std::size_t end = s_.find('\n', pos_);
    if (end == std::string::npos) end = s_.size();
    std::string raw = s_.substr(pos_, end - pos_);
    bool onlyBlanks = raw.find_first_not_of(" \t\r") == std::string::npos;
    // At most one line is skipped. If the next one is blank too, the result is empty: an error for
    // a panel title, but accepted for a subheading.
    if (onlyBlanks && end < s_.size()) {
      pos_ = end + 1;
      ++line_;
      end = s_.find('\n', pos_);
      if (end == std::string::npos) end = s_.size();
      raw = s_.substr(pos_, end - pos_);
    }
    // Stops at the line feed and leaves it to step(), which counts the line and notes that a new
    // one starts.
    pos_ = end;
    std::string text;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      char c = raw[i];
      if (c == ':' && i + 1 < raw.size() && isLetter(raw[i + 1])) fail(line_, "a tag inside a heading's text");
      if (c == '&') {
        std::size_t j = i + 1;
        while (j < raw.size() && isNameChar(raw[j])) ++j;
        std::string name = raw.substr(i + 1, j - i - 1);
        if (name.empty()) fail(line_, "a bare '&': write '&amp.'");
        if (j >= raw.size() || raw[j] != '.') fail(line_, "symbol '&" + name + "' is not closed by a period");
        const char* t = symbolText(name);
        if (!t) fail(line_, "unknown symbol '&" + name + ".'");
        text += t;
        // j is at the closing period; the loop's own increment steps over it.
        i = j;
      } else if (isBlank(c)) {
        // Leading blanks are dropped and a run becomes one space, so "  A \t B" gives "A B" once
        // the end is trimmed.
        if (!text.empty() && text.back() != ' ') text += ' ';
      } else {
        text += c;
      }
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }

  // Looking at the innermost block is enough: handleTag() lets no other block open inside these
  // two.
  bool inVerbatim() const {
    return !blocks_.empty() && (blocks_.back().name == "lines" || blocks_.back().name == "xmp");
  }

  // Needs at least one panel; callers have tested hasPanel() or needPanel() or hold an element
  // that required one.
  HelpPanel& panel() { return doc_.panels.back(); }
  bool hasPanel() const { return !doc_.panels.empty(); }

  void needPanel(const Tag& tag) const {
    if (!hasPanel()) fail(tag.line, display(tag.name) + " before the first heading");
  }

  // The innermost level wins and levels are not combined: hp2 inside hp1 gives 2, and 1 again
  // after ':ehp2.'.
  int currentEmphasis() const {
    for (auto it = inline_.rbegin(); it != inline_.rend(); ++it) {
      if (int level = emphasisLevel(it->name, "hp")) return level;
    }
    return 0;
  }

  // 0 means no link, or a link without a target panel. Links cannot nest, so there is at most one
  // to find.
  unsigned long currentLink() const {
    for (auto it = inline_.rbegin(); it != inline_.rend(); ++it) {
      if (it->name == "link") return it->link;
    }
    return 0;
  }

  // Appends text in the current style to the current block.
  void append(const std::string& text) { appendStyled(text, currentEmphasis(), currentLink()); }

  // Needs an open block, current_ at 0 or above. Text joins the last span while the style is
  // unchanged and starts a new span when emphasis or link differs.
  void appendStyled(const std::string& text, int emphasis, unsigned long link) {
    std::vector<HelpSpan>& spans = panel().blocks[current_].spans;
    if (spans.empty() || spans.back().emphasis != emphasis || spans.back().link != link) {
      spans.push_back(HelpSpan{"", emphasis, link});
    }
    spans.back().text += text;
  }

  bool currentHasText() const {
    for (const HelpSpan& s : doc_.panels.back().blocks[current_].spans) {
      if (!s.text.empty()) return true;
    }
    return false;
  }

  // Text straight after a heading or a list's end gets the same kind of block as ':p.' would open.
  void openImplicitParagraph() {
    if (current_ < 0) startBlock(HelpBlock{});
  }

  // Outside verbatim text a blank is only noted here; visible() writes it when more text follows.
  // Runs of blanks and line ends so become one space, and a blank at the end of a block
  // disappears.
  void whitespace(char c) {
    if (phase_ != Phase::inDocument || !hasPanel()) return;
    if (inVerbatim()) {
      append(std::string(1, c));
    } else if (current_ >= 0 && !pendingSpace_) {
      // The blank takes the style in force where it stands, so a link is not underlined past its text.
      pendingSpace_ = true;
      pendingEmphasis_ = currentEmphasis();
      pendingLink_ = currentLink();
    }
  }

  void visible(const std::string& text, int line) {
    if (phase_ == Phase::beforeDocument) fail(line, "text before ':userdoc.'");
    if (phase_ == Phase::afterDocument) fail(line, "text after ':euserdoc.'");
    if (!hasPanel()) fail(line, "text before the first heading");
    if (inVerbatim()) {
      append(text);
      return;
    }
    openImplicitParagraph();
    // A noted blank is dropped when the block has no text yet, so a paragraph does not begin with
    // a space.
    if (pendingSpace_ && currentHasText()) appendStyled(" ", pendingEmphasis_, pendingLink_);
    pendingSpace_ = false;
    append(text);
  }

  void symbol(const std::string& name, int line) {
    const char* text = symbolText(name);
    if (!text) fail(line, "unknown symbol '&" + name + ".'");
    // A required blank: never collapsed, so outside verbatim text it becomes a no-break space.
    if (name == "rbl" && !inVerbatim()) text = "\xC2\xA0";
    // The text bypasses step(), so a resolved character has no markup meaning: "&colon.p." shows
    // ":p." and opens no paragraph.
    visible(text, line);
  }

  void lineBreak() {
    if (phase_ != Phase::inDocument || !hasPanel()) return;
    if (!inVerbatim()) openImplicitParagraph();
    // Drops the blank noted before the break, which would otherwise be written at the start of the
    // next line.
    pendingSpace_ = false;
    append("\n");
  }

  // Ends the block that receives flowing text, if any.
  void finishFlow() {
    if (current_ >= 0 && !inVerbatim()) {
      HelpBlock& b = panel().blocks[current_];
      // An empty paragraph, such as ':p.' directly before ':ul.', leaves no gap in the panel.
      // Empty list items and notes stay. Removing the last block is right because a block
      // receiving text is the last one of its panel.
      if (b.kind == HelpBlock::paragraph && !currentHasText()) panel().blocks.pop_back();
    }
    current_ = -1;
    pendingSpace_ = false;
  }

  void startBlock(HelpBlock block) {
    finishFlow();
    panel().blocks.push_back(std::move(block));
    // An index rather than a pointer, since adding blocks may move them in memory.
    current_ = static_cast<int>(panel().blocks.size()) - 1;
  }

  // For blocks that take no flowing text. current_ stays -1, so text that follows opens a
  // paragraph of its own.
  void addStructure(HelpBlock block) {
    finishFlow();
    panel().blocks.push_back(std::move(block));
  }

  // Every block and emphasis opened in a panel is closed before the next heading (and the end).
  void checkAllClosed(int line, const char* before) const {
    // Names the innermost open element, blocks before inline ones, with the line it was opened on.
    for (const std::vector<Open>* open : {&blocks_, &inline_}) {
      if (!open->empty()) {
        const Open& o = open->back();
        fail(line, display(o.name) + " from line " + std::to_string(o.line) + " is not closed before " + before);
      }
    }
  }

  // Elements must close in reverse order: with an ol open inside a ul, ':eul.' is refused and the
  // message names the ol.
  void closeBlock(const Tag& tag, const std::string& opener) {
    if (blocks_.empty()) fail(tag.line, display(tag.name) + " without an open " + display(opener));
    const Open& o = blocks_.back();
    if (o.name != opener) {
      fail(tag.line, display(tag.name) + " closes " + display(o.name) + " from line " + std::to_string(o.line));
    }
    blocks_.pop_back();
  }

  // Inline elements have a stack of their own, so emphasis may begin in one list item and end in
  // the next. It has to be closed before the next panel, though.
  void closeInline(const Tag& tag, const std::string& opener) {
    if (inline_.empty()) fail(tag.line, display(tag.name) + " without an open " + display(opener));
    const Open& o = inline_.back();
    if (o.name != opener) {
      fail(tag.line, display(tag.name) + " closes " + display(o.name) + " from line " + std::to_string(o.line));
    }
    inline_.pop_back();
  }

  // Removes one line end after the opening tag and one before the closing tag, which belong to the
  // markup: "\nA\n" becomes "A", while further empty lines stay. Each test looks for empty text
  // again because the first removal may have emptied the span that is also the last.
  void finishVerbatim() {
    std::vector<HelpSpan>& spans = panel().blocks[current_].spans;
    if (!spans.empty() && !spans.front().text.empty() && spans.front().text.front() == '\n') {
      spans.front().text.erase(0, 1);
    }
    if (!spans.empty() && !spans.back().text.empty() && spans.back().text.back() == '\n') {
      spans.back().text.pop_back();
    }
    std::erase_if(spans, [](const HelpSpan& s) { return s.text.empty(); });
    current_ = -1;
  }

  unsigned long panelNumber(const Tag& tag, const Attribute& a) const {
    const std::string& v = a.value;
    // The limit of 6 digits keeps stoul within range. Leading zeros count towards it: "000012" is
    // 12, "0000012" is refused.
    bool digits = !v.empty() && v.size() <= 6 && v.find_first_not_of("0123456789") == std::string::npos;
    unsigned long n = digits ? std::stoul(v) : 0;
    if (n < 1 || n > maxPanelId) {
      fail(tag.line, "res=" + v + " on " + display(tag.name) + " is not a number from 1 to 64000");
    }
    return n;
  }

  // Most branches check attributes and position before they change the document or the stacks.
  // Text flows between calls through current_, blocks_ and inline_.
  void handleTag(const Tag& tag) {
    const std::string& name = tag.name;
    if (phase_ == Phase::beforeDocument) {
      if (name != "userdoc") fail(tag.line, display(name) + " before ':userdoc.'");
      allow(tag, {});
      phase_ = Phase::inDocument;
      return;
    }
    if (phase_ == Phase::afterDocument) fail(tag.line, display(name) + " after ':euserdoc.'");

    int hp = emphasisLevel(name, "hp");
    int ehp = emphasisLevel(name, "ehp");
    int level = headingLevel(name);
    if (inVerbatim()) {
      // A heading or the end of the file reaches the rule that every block is closed first.
      const std::string& open = blocks_.back().name;
      // Emphasis and links work inside verbatim text, but of the block end tags just the matching
      // one does: ':elines.' inside xmp is refused.
      bool allowed = hp || ehp || name == "link" || name == "elink" || name == "e" + open ||
                     (level >= 1 && level <= 3) || name == "euserdoc";
      if (!allowed) {
        fail(tag.line, display(name) + " inside " + display(open) + " from line " + std::to_string(blocks_.back().line));
      }
    }

    if (name == "userdoc") {
      fail(tag.line, "a second ':userdoc.'");
    } else if (name == "euserdoc") {
      allow(tag, {});
      // Comes before the phase changes, while the open elements can still be reported. After this
      // tag, blanks and control words are still accepted, but no text or tags.
      checkAllClosed(tag.line, "':euserdoc.'");
      if (hasPanel()) finishFlow();
      phase_ = Phase::afterDocument;
    } else if (name == "title") {
      allow(tag, {});
      if (titleSeen_) fail(tag.line, "a second ':title.'");
      if (hasPanel()) fail(tag.line, "':title.' after the first heading");
      doc_.title = readHeadingText();
      if (doc_.title.size() > maxDocumentTitle) fail(tag.line, "the document title is longer than 47 characters");
      titleSeen_ = true;
    } else if (level >= 1 && level <= 3) {
      heading(tag, level);
    } else if (level >= 4) {
      // Tested ahead of allow(), which would call res an unknown attribute without saying where it
      // belongs.
      if (tag.find("res")) fail(tag.line, "res= is allowed only on ':h1.' to ':h3.'");
      allow(tag, {});
      needPanel(tag);
      HelpBlock b;
      b.kind = HelpBlock::subheading;
      b.level = level;
      std::string text = readHeadingText();
      if (!text.empty()) b.spans.push_back(HelpSpan{text, 0, 0});
      addStructure(std::move(b));
    } else if (name == "p") {
      allow(tag, {});
      needPanel(tag);
      startBlock(HelpBlock{});
    } else if (name == "note") {
      allow(tag, {{"text", true}});
      needPanel(tag);
      HelpBlock b;
      b.kind = HelpBlock::note;
      const Attribute* text = tag.find("text");
      // The label is kept as written, without resolving symbols. An empty text='' gives an empty
      // label, not the default.
      b.label = text ? text->value : "Note:";
      startBlock(std::move(b));
    } else if (name == "ul" || name == "ol") {
      allow(tag, {{"compact", false}});
      needPanel(tag);
      HelpBlock b;
      b.kind = HelpBlock::listBegin;
      b.ordered = name == "ol";
      b.compact = tag.find("compact") != nullptr;
      addStructure(std::move(b));
      blocks_.push_back(Open{name, tag.line, 0});
    } else if (name == "eul" || name == "eol") {
      allow(tag, {});
      // needs no panel test: a list can only be open if its start tag found a panel.
      closeBlock(tag, name.substr(1));
      HelpBlock b;
      b.kind = HelpBlock::listEnd;
      b.ordered = name == "eol";
      addStructure(std::move(b));
    } else if (name == "li") {
      allow(tag, {});
      needPanel(tag);
      // The list must be the innermost block.
      if (blocks_.empty() || (blocks_.back().name != "ul" && blocks_.back().name != "ol")) {
        fail(tag.line, "':li.' outside a list");
      }
      HelpBlock b;
      b.kind = HelpBlock::listItem;
      startBlock(std::move(b));
    } else if (name == "lines" || name == "xmp") {
      HelpBlock b;
      if (name == "lines") {
        allow(tag, {{"align", true}});
        b.kind = HelpBlock::lines;
        const Attribute* align = tag.find("align");
        b.align = align ? lower(align->value) : "left";
        if (b.align != "left" && b.align != "center" && b.align != "right") {
          // align is not null here, because the default "left" passes the test.
          fail(tag.line, "align='" + align->value + "' on ':lines.' is not left, center or right");
        }
      } else {
        allow(tag, {});
        b.kind = HelpBlock::example;
      }
      needPanel(tag);
      // Started before the element goes on blocks_: finishFlow() skips its clean-up in verbatim
      // text, so the other order would keep an empty paragraph in front.
      startBlock(std::move(b));
      blocks_.push_back(Open{name, tag.line, 0});
    } else if (name == "elines" || name == "exmp") {
      allow(tag, {});
      closeBlock(tag, name.substr(1));
      // Follows closeBlock(), so a wrong end tag is refused before text is trimmed. current_ still
      // points at the verbatim block at this point.
      finishVerbatim();
    } else if (hp) {
      allow(tag, {});
      needPanel(tag);
      // Nothing is added to the panel yet; append() reads the style when text arrives, so emphasis
      // opened before ':p.' carries into the new paragraph.
      inline_.push_back(Open{name, tag.line, 0});
    } else if (ehp) {
      allow(tag, {});
      closeInline(tag, name.substr(1));
    } else if (name == "link") {
      link(tag);
    } else if (name == "elink") {
      allow(tag, {});
      closeInline(tag, "link");
    }
  }

  void heading(const Tag& tag, int level) {
    allow(tag, {{"res", true}, {"hide", false}});
    checkAllClosed(tag.line, "the next heading");
    // lastLevel_ starts at 0, so the first heading must be h1. After h1, h3 fails since 3 > 1 + 1,
    // while going back from h3 to h1 is fine.
    if (level > lastLevel_ + 1) {
      fail(tag.line, display(tag.name) + " follows " + (lastLevel_ ? display("h" + std::to_string(lastLevel_)) : "no heading") +
                         ": heading levels must not skip");
    }
    const Attribute* res = tag.find("res");
    if (!res) fail(tag.line, display(tag.name) + " without res=");
    unsigned long id = panelNumber(tag, *res);
    // emplace leaves an existing entry alone, so on a duplicate the iterator gives the line of the
    // first definition.
    auto [it, isNew] = panelLines_.emplace(id, tag.line);
    if (!isNew) {
      fail(tag.line, "panel " + std::to_string(id) + " is already defined on line " + std::to_string(it->second));
    }
    // Must run before the new panel is added: panel() is the last one, and current_ would then
    // index into the wrong panel's blocks.
    if (hasPanel()) finishFlow();
    HelpPanel p;
    p.id = id;
    p.level = level;
    p.hidden = tag.find("hide") != nullptr;
    p.title = readHeadingText();
    if (p.title.empty()) fail(tag.line, "panel " + std::to_string(id) + " has no title");
    doc_.panels.push_back(std::move(p));
    lastLevel_ = level;
    current_ = -1;
  }

  void link(const Tag& tag) {
    needPanel(tag);
    // The whole stack is searched, since emphasis may have been opened inside the outer link.
    for (const Open& o : inline_) {
      if (o.name == "link") fail(tag.line, "a link inside the link from line " + std::to_string(o.line));
    }
    const Attribute* type = tag.find("reftype");
    if (!type || !type->hasValue) fail(tag.line, "':link.' without reftype=");
    unsigned long target = 0;
    if (lower(type->value) == "hd") {
      // Attributes are checked for this type alone; those of other reference types are accepted
      // unread.
      allow(tag, {{"reftype", true}, {"res", true}});
      const Attribute* res = tag.find("res");
      if (!res) fail(tag.line, "':link reftype=hd.' without res=");
      target = panelNumber(tag, *res);
      links_.emplace_back(target, tag.line);
    }
    // Other reference types (footnotes, launches, ...) show their text plainly.
    inline_.push_back(Open{"link", tag.line, target});
  }

  const std::string& s_;
  std::string file_;
  std::size_t pos_ = 0;
  int line_ = 1;
  // True at first, so a control word may stand on the very first line.
  bool lineStart_ = true;

  Phase phase_ = Phase::beforeDocument;
  bool titleSeen_ = false;
  int lastLevel_ = 0;
  HelpDocument doc_;
  int current_ = -1;  // block of the current panel that receives text, -1 for none
  // A blank was met in flowing text but not written yet; the two fields below keep its style.
  bool pendingSpace_ = false;
  int pendingEmphasis_ = 0;
  unsigned long pendingLink_ = 0;
  std::vector<Open> blocks_;
  std::vector<Open> inline_;
  // Kept in source order, repeated targets included, for the check at the end of run().
  std::vector<std::pair<unsigned long, int>> links_;  // target, line
  // Panel number to the line of its heading, for the message about a duplicate.
  std::map<unsigned long, int> panelLines_;
};

}  // namespace

// fileName serves for messages alone; nothing is opened here.
HelpDocument parseHelpSource(const std::string& source, const std::string& fileName) {
  return Parser(source, fileName).run();
}

// Read failures and parse errors both reach the caller as an IException whose text starts with the
// path.
HelpDocument loadHelpFile(const std::string& path) {
  std::string source;
  if (!readRegularFile(path.c_str(), maxHelpFileSize, &source)) {
    throw IException(path + ": cannot be read: " + std::strerror(errno));
  }
  return parseHelpSource(source, path);
}

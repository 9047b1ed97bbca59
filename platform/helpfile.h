// The help file: panels read from our help-markup source (a small subset of the platform's help
// tag language). Plain data for the help window; no window system here.
#pragma once

#include <string>
#include <vector>

// A run of text in one style. In flowing text, blanks and line ends are already collapsed; in
// :lines. and :xmp. blocks the text keeps its blanks and "\n" line ends.
struct HelpSpan {
  std::string text;        // UTF-8
  int emphasis = 0;        // 0 plain, 1-9 the :hpN. style (the innermost one when nested)
  unsigned long link = 0;  // panel the text jumps to, 0 for none
};

struct HelpBlock {
  enum Kind {
    paragraph,   // :p., or text that stands after a heading or a list without one
    note,        // :note.; label holds "Note: " or the given text
    subheading,  // :h4. to :h6.; level holds 4 to 6
    listBegin,   // :ul. or :ol.
    listItem,    // :li.: the item's text; paragraphs that follow belong to it until the next item
    listEnd,     // :eul. or :eol.
    lines,       // :lines.; align holds "left", "center" or "right"
    example,     // :xmp.: monospaced, nothing wrapped
  };
  Kind kind = paragraph;
  int level = 0;
  bool ordered = false;  // listBegin, listEnd
  bool compact = false;  // listBegin
  std::string label;     // note
  std::string align;     // lines
  std::vector<HelpSpan> spans;
};

struct HelpPanel {
  unsigned long id = 0;  // its res number
  int level = 1;         // 1 to 3
  bool hidden = false;   // kept out of the contents list; links still reach it
  std::string title;
  std::vector<HelpBlock> blocks;
};

struct HelpDocument {
  std::string title;
  std::vector<HelpPanel> panels;  // in file order

  // Null when there is no such panel.
  const HelpPanel* panel(unsigned long id) const;
};

// Parses help source. Throws IException "fileName:line: what is wrong" for an unknown tag, symbol,
// attribute or control word, and for every broken rule of the markup (a missing or duplicate res,
// a link to no panel, a block left open at the next heading, ...).
HelpDocument parseHelpSource(const std::string& source, const std::string& fileName);

// Reads and parses the file at path. Throws IException naming the file when it cannot be read or
// does not parse.
HelpDocument loadHelpFile(const std::string& path);

// The help-source parser: what it refuses (with the line), what it accepts, and the program's own help file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/IException.h"
#include "platform/helpfile.h"
#include "platform/resources.h"
#include "res/amle.h"
#include "support/fixtures.h"

namespace {

// The error text of parsing source, or "" when it parses.
std::string parseError(const std::string& source) {
  // The name given to the parser, t.hlp, is what the messages begin with. Only IException is
  // turned into text; an exception of another type would leave this function and fail the test.
  try {
    parseHelpSource(source, "t.hlp");
  } catch (const IException& e) {
    return e.text();
  }
  return "";
}

// Joins the text of the spans and drops emphasis and links, so a test can compare a block's
// wording apart from how it is split.
std::string spanText(const HelpBlock& b) {
  std::string s;
  for (const HelpSpan& span : b.spans) s += span.text;
  return s;
}

struct Refused {
  const char* name;
  const char* source;
  int line;
  const char* what;  // a piece of the message
};

const Refused refusedCases[] = {
    {"unknown tag", ":userdoc.\n:h1 res=1.A\n:p.x :bogus. y\n:euserdoc.\n", 3, "unknown tag ':bogus.'"},
    {"colon before letters in text", ":userdoc.\n:h1 res=1.A\n:p.Note:see\n:euserdoc.\n", 3, "unknown tag ':see.'"},
    {"unknown symbol", ":userdoc.\n:h1 res=1.A\n:p.\nx &bogus. y\n:euserdoc.\n", 4, "unknown symbol '&bogus.'"},
    {"symbol names keep their case", ":userdoc.\n:h1 res=1.A\n:p.&Amp.\n:euserdoc.\n", 3, "unknown symbol '&Amp.'"},
    {"bare ampersand", ":userdoc.\n:h1 res=1.A\n:p.salt & pepper\n:euserdoc.\n", 3, "&amp."},
    {"symbol without period", ":userdoc.\n:h1 res=1.A\n:p.&amp x\n:euserdoc.\n", 3, "not closed by a period"},
    {"unknown control word", ":userdoc.\n:h1 res=1.A\n.im other.hlp\n:euserdoc.\n", 3, "control word '.im other.hlp'"},
    {"text before userdoc", "hello\n:userdoc.\n:h1 res=1.A\n:euserdoc.\n", 1, "before ':userdoc.'"},
    {"tag before userdoc", ".* fine\n:title.T\n:userdoc.\n:euserdoc.\n", 2, "before ':userdoc.'"},
    {"second userdoc", ":userdoc.\n:userdoc.\n:euserdoc.\n", 2, "second ':userdoc.'"},
    {"missing euserdoc", ":userdoc.\n:h1 res=1.A\n:p.x\n", 4, "without ':euserdoc.'"},
    {"no userdoc at all", ".* only a comment\n", 2, "no ':userdoc.'"},
    {"text after euserdoc", ":userdoc.\n:h1 res=1.A\n:euserdoc.\nmore\n", 4, "after ':euserdoc.'"},
    {"tag after euserdoc", ":userdoc.\n:h1 res=1.A\n:euserdoc.\n:p.\n", 4, "after ':euserdoc.'"},
    {"text before the first heading", ":userdoc.\n:title.T\nstray\n:h1 res=1.A\n:euserdoc.\n", 3, "before the first heading"},
    {"tag before the first heading", ":userdoc.\n:p.x\n:h1 res=1.A\n:euserdoc.\n", 2, "before the first heading"},
    {"duplicate res", ":userdoc.\n:h1 res=7.A\n:h1 res=7.B\n:euserdoc.\n", 3, "already defined on line 2"},
    {"heading without res", ":userdoc.\n:h1.A\n:euserdoc.\n", 2, "without res="},
    {"res zero", ":userdoc.\n:h1 res=0.A\n:euserdoc.\n", 2, "1 to 64000"},
    {"res above 64000", ":userdoc.\n:h1 res=64001.A\n:euserdoc.\n", 2, "1 to 64000"},
    {"res not a number", ":userdoc.\n:h1 res=abc.A\n:euserdoc.\n", 2, "1 to 64000"},
    {"res on h4", ":userdoc.\n:h1 res=1.A\n:h4 res=2.B\n:euserdoc.\n", 3, "only on ':h1.' to ':h3.'"},
    {"heading level skips", ":userdoc.\n:h1 res=1.A\n:h3 res=2.B\n:euserdoc.\n", 3, "must not skip"},
    {"first heading below h1", ":userdoc.\n:h2 res=1.A\n:euserdoc.\n", 2, "must not skip"},
    {"heading without title", ":userdoc.\n:h1 res=1.\n\n:euserdoc.\n", 2, "has no title"},
    {"link to no panel", ":userdoc.\n:h1 res=1.A\n:p.see\n:link reftype=hd res=9.B:elink.\n:euserdoc.\n", 4,
     "link to panel 9"},
    {"link without reftype", ":userdoc.\n:h1 res=1.A\n:p.:link res=1.B:elink.\n:euserdoc.\n", 3, "without reftype="},
    {"hd link without res", ":userdoc.\n:h1 res=1.A\n:p.:link reftype=hd.B:elink.\n:euserdoc.\n", 3, "without res="},
    {"link inside link", ":userdoc.\n:h1 res=1.A\n:p.:link reftype=hd res=1.a\n:link reftype=hd res=1.b:elink.:elink.\n:euserdoc.\n", 4,
     "inside the link from line 3"},
    {"elink without link", ":userdoc.\n:h1 res=1.A\n:p.x:elink.\n:euserdoc.\n", 3, "without an open ':link.'"},
    {"list open at the next heading", ":userdoc.\n:h1 res=1.A\n:ul.\n:li.x\n:h1 res=2.B\n:eul.\n:euserdoc.\n", 5,
     "':ul.' from line 3 is not closed"},
    {"example open at the end", ":userdoc.\n:h1 res=1.A\n:xmp.\ncode\n:euserdoc.\n", 5, "':xmp.' from line 3 is not closed"},
    {"emphasis open at the next heading", ":userdoc.\n:h1 res=1.A\n:p.:hp2.bold\n:h1 res=2.B\n:euserdoc.\n", 4,
     "':hp2.' from line 3 is not closed"},
    {"end tag closes another block", ":userdoc.\n:h1 res=1.A\n:ul.\n:li.x\n:eol.\n:euserdoc.\n", 5, "closes ':ul.' from line 3"},
    {"end tag with nothing open", ":userdoc.\n:h1 res=1.A\n:eul.\n:euserdoc.\n", 3, "without an open ':ul.'"},
    {"emphasis closed out of order", ":userdoc.\n:h1 res=1.A\n:p.:hp1.a:hp2.b:ehp1.:ehp2.\n:euserdoc.\n", 3,
     "closes ':hp2.'"},
    {"li outside a list", ":userdoc.\n:h1 res=1.A\n:li.x\n:euserdoc.\n", 3, "outside a list"},
    {"block tag inside xmp", ":userdoc.\n:h1 res=1.A\n:xmp.\n:p.x\n:exmp.\n:euserdoc.\n", 4, "inside ':xmp.'"},
    {"second title", ":userdoc.\n:title.A\n:title.B\n:euserdoc.\n", 3, "second ':title.'"},
    {"title after a heading", ":userdoc.\n:h1 res=1.A\n:title.T\n:euserdoc.\n", 3, "after the first heading"},
    {"title of 48 characters", ":userdoc.\n:title.123456789012345678901234567890123456789012345678\n:euserdoc.\n", 2,
     "longer than 47"},
    {"unknown attribute", ":userdoc.\n:h1 res=1.A\n:ul bogus.\n:eul.\n:euserdoc.\n", 3, "unknown attribute 'bogus'"},
    {"flag given a value", ":userdoc.\n:h1 res=1.A\n:ul compact=yes.\n:eul.\n:euserdoc.\n", 3, "takes no value"},
    {"attribute given twice", ":userdoc.\n:h1 res=1 res=2.A\n:euserdoc.\n", 2, "given twice"},
    {"quoted value runs off its line", ":userdoc.\n:h1 res=1.A\n:note text='See\nalso'.x\n:euserdoc.\n", 3,
     "not closed on its line"},
    {"value on the next line", ":userdoc.\n:h1 res=\n1.A\n:euserdoc.\n", 2, "has no value"},
    {"tag never closed", ":userdoc.\n:h1 res=1.A\n:p", 3, "not closed by a period"},
    {"lines with a bad align", ":userdoc.\n:h1 res=1.A\n:lines align=middle.\n:elines.\n:euserdoc.\n", 3,
     "not left, center or right"},
    {"tag in a heading's text", ":userdoc.\n:h1 res=1.A :hp2.B:ehp2.\n:euserdoc.\n", 2, "inside a heading"},
};

TEST(HelpFileTest, RefusesEveryBrokenRuleWithItsLine) {
  for (const Refused& c : refusedCases) {
    SCOPED_TRACE(c.name);
    std::string error = parseError(c.source);
    EXPECT_EQ(error.rfind("t.hlp:" + std::to_string(c.line) + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.what), std::string::npos) << error;
  }
}

// The two-panel example of the markup's own description, as it stands there.
const char* const twoPanelExample = R"(:userdoc.
:title.Sample Help
.* Two panels that link to each other.
:h1 res=100.Using the sample
:p.This panel opens when you ask for general help.
It lists the :hp2.main steps:ehp2.&colon.
:ol compact.
:li.Choose :hp1.Open:ehp1. in the :hp1.File:ehp1. menu.
:li.Type your text.
:li.Save it.
:eol.
:p.The keys are described under
:link reftype=hd res=101.Keys:elink..
:h1 res=101.Keys
:p.Keys you can use&colon.
:ul compact.
:li.:hp2.F1:ehp2. shows help for the selected item.
:li.:hp2.Esc:ehp2. closes a dialog.
:eul.
:note.Shortcut keys work only while the main window is active.
:xmp.
Ctrl+S   save
Ctrl+Q   quit
:exmp.
:p.Back to :link reftype=hd res=100.Using the sample:elink..
:euserdoc.
)";

// The first panel links to 101 before that panel is defined, so links can only be checked against
// the panels once the whole source is read.
TEST(HelpFileTest, ReadsTheTwoPanelExample) {
  HelpDocument doc = parseHelpSource(twoPanelExample, "sample.hlp");
  EXPECT_EQ(doc.title, "Sample Help");
  // This has to hold before a panel is indexed, so it stops the test instead of only recording a
  // failure.
  ASSERT_EQ(doc.panels.size(), 2u);
  const HelpPanel& first = doc.panels[0];
  EXPECT_EQ(first.id, 100u);
  EXPECT_EQ(first.title, "Using the sample");

  ASSERT_FALSE(first.blocks.empty());
  const HelpBlock& intro = first.blocks[0];
  EXPECT_EQ(intro.kind, HelpBlock::paragraph);
  // Line ends collapse to one blank; the emphasis is a span of its own, the colon a symbol.
  EXPECT_EQ(spanText(intro), "This panel opens when you ask for general help. It lists the main steps:");
  // The three spans are the text before the emphasis, the emphasised words and the colon after
  // them.
  ASSERT_EQ(intro.spans.size(), 3u);
  EXPECT_EQ(intro.spans[1].text, "main steps");
  // The level is the digit of the tag, here :hp2.
  EXPECT_EQ(intro.spans[1].emphasis, 2);

  // The blocks lie in one flat sequence: the paragraph is 0, the start of the list 1, its three
  // items 2 to 4, its end 5 and the next paragraph 6. The fixed indexes below rely on that, so a
  // change to the sample's first panel must adjust them.
  ASSERT_EQ(first.blocks[1].kind, HelpBlock::listBegin);
  EXPECT_TRUE(first.blocks[1].ordered);
  EXPECT_TRUE(first.blocks[1].compact);
  EXPECT_EQ(spanText(first.blocks[2]), "Choose Open in the File menu.");
  EXPECT_EQ(first.blocks[5].kind, HelpBlock::listEnd);

  const HelpBlock& seeAlso = first.blocks[6];
  EXPECT_EQ(spanText(seeAlso), "The keys are described under Keys.");
  // The source ends in ":elink..": the first period closes the tag and the second is text, which
  // makes the third span.
  ASSERT_EQ(seeAlso.spans.size(), 3u);
  EXPECT_EQ(seeAlso.spans[1].text, "Keys");  // the blank before it is not part of the link
  EXPECT_EQ(seeAlso.spans[1].link, 101u);

  const HelpPanel* keys = doc.panel(101);
  // panel() looks up by the res number, not by position, and gives null for a number that is not
  // in the document.
  ASSERT_NE(keys, nullptr);
  const HelpBlock* example = nullptr;
  const HelpBlock* note = nullptr;
  // The blocks are found by kind, so this part does not depend on where they stand in the panel.
  // With two blocks of one kind the last would be kept.
  for (const HelpBlock& b : keys->blocks) {
    if (b.kind == HelpBlock::example) example = &b;
    if (b.kind == HelpBlock::note) note = &b;
  }
  ASSERT_NE(example, nullptr);
  // In an example the line end and the runs of blanks are kept as typed, but the line ends next to
  // the opening and closing tags are not part of the text.
  EXPECT_EQ(spanText(*example), "Ctrl+S   save\nCtrl+Q   quit");
  ASSERT_NE(note, nullptr);
  // The source gives no text attribute, so this is the label a note gets by itself.
  EXPECT_EQ(note->label, "Note:");
  EXPECT_EQ(spanText(keys->blocks.back()), "Back to Using the sample.");
}

TEST(HelpFileTest, AcceptsTheLooserFormsOfTheMarkup) {
  // Upper-case tag names, a heading's title on the next line, a tag over two lines, CR LF line ends,
  // a hidden panel, a link of another type shown as plain text, and the required blank.
  const char* source =
      ":USERDOC.\r\n"
      ":h1 res=5 hide.\r\n"
      "Title below\r\n"
      ":P.one&rbl.&rbl.two\r\n"
      ".br\r\n"
      ":link reftype=fn\r\n"
      "  refid=x.plain:elink.\r\n"
      ":lines align=center.\r\n"
      "a  b\r\n"
      ":elines.\r\n"
      ":EUSERDOC.\r\n";
  // Taken from the top, this also shows that ".br" needs no tag form and that an attribute may
  // stand on the line after its tag name, although a value may not be separated from its "=".
  HelpDocument doc = parseHelpSource(source, "t.hlp");
  ASSERT_EQ(doc.panels.size(), 1u);
  const HelpPanel& p = doc.panels[0];
  EXPECT_EQ(p.title, "Title below");
  EXPECT_TRUE(p.hidden);
  ASSERT_EQ(p.blocks.size(), 2u);
  // The bytes C2 A0 are the no-break space in UTF-8, one for each "&rbl.". The ".br" becomes the
  // single line end, with no blank beside it and no carriage return left over from the source.
  EXPECT_EQ(spanText(p.blocks[0]), "one\xC2\xA0\xC2\xA0two\nplain");
  // A link of 0 means plain text; it cannot clash with a panel, whose numbers start at 1.
  for (const HelpSpan& s : p.blocks[0].spans) EXPECT_EQ(s.link, 0u);
  EXPECT_EQ(p.blocks[1].kind, HelpBlock::lines);
  EXPECT_EQ(p.blocks[1].align, "center");
  // Both blanks survive in a block of lines, and the line end before the closing tag is dropped.
  EXPECT_EQ(spanText(p.blocks[1]), "a  b");
}

TEST(HelpFileTest, AFileThatCannotBeReadIsReportedByName) {
  // Does for a file what parseError() does for a string: the message of the exception, or an empty
  // string when the file loads.
  auto loadError = [](const std::string& path) -> std::string {
    try {
      loadHelpFile(path);
    } catch (const IException& e) {
      return e.text();
    }
    return "";
  };
  EXPECT_EQ(loadError("/nonexistent/dir/NOHELP.HLP").rfind("/nonexistent/dir/NOHELP.HLP: cannot be read", 0), 0u);

  TempDir dir;
  const std::string locked = dir / "LOCKED.HLP";
  // The content is valid, so only the missing permission can make the load fail.
  writeFile(locked, ":userdoc.\n:h1 res=1.A\n:euserdoc.\n");
  chmod(locked.c_str(), 0);
  // Mode 0 does not keep the superuser from reading, so under such an account a direct call would
  // succeed. The lambda runs through runAsNobody() and reports the comparison as a number, 0 when
  // the message starts as expected and 1 otherwise.
  EXPECT_EQ(runAsNobody([&] { return loadError(locked).rfind(locked + ": cannot be read", 0) == 0 ? 0 : 1; }), 0);

  // Regression: a fifo blocked the read for ever; a directory is no file either.
  const std::string fifo = dir / "FIFO.HLP";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  for (const std::string& path : {fifo, dir.path()}) {
    SCOPED_TRACE(path);
    // The message has to start with the path as it was passed in, as for the missing file above.
    // The text is loaded a second time only to be printed on failure.
    EXPECT_EQ(loadError(path).rfind(path + ": cannot be read", 0), 0u) << loadError(path);
  }
}

TEST(HelpFileTest, ProgramHelpFileHasEveryPanelTheHelpTablesName) {
  HelpDocument doc = loadHelpFile(sourceDir() + "/res/VELDSPAR.HLP");

  const ResourceSet& res = programResources();
  // The tables compiled into the program name panels by number, and nothing but this test ties
  // those numbers to the help file. Removing or renumbering a panel there has to be matched in the
  // tables.
  for (std::size_t t = 0; t < res.helpTableCount; ++t) {
    const HelpTable& table = res.helpTables[t];
    for (std::size_t i = 0; i < table.count; ++i) {
      SCOPED_TRACE("extended help of window " + std::to_string(table.entries[i].windowId));
      EXPECT_NE(doc.panel(table.entries[i].extendedHelpPanel), nullptr);
    }
  }
  // Without this check an empty set of subtables would let the loop below pass without testing
  // anything.
  ASSERT_GT(res.helpSubtableCount, 0u);
  for (std::size_t s = 0; s < res.helpSubtableCount; ++s) {
    const HelpSubtable& sub = res.helpSubtables[s];
    for (std::size_t i = 0; i < sub.count; ++i) {
      SCOPED_TRACE("item " + std::to_string(sub.entries[i].itemId));
      const HelpPanel* panel = doc.panel(sub.entries[i].panel);
      // The next line follows the pointer, so a missing panel must end the test here; the trace
      // names the item concerned.
      ASSERT_NE(panel, nullptr);
      EXPECT_FALSE(panel->blocks.empty());
    }
  }
  // Panel 100 is the general help shown for items and controls without a panel of their own, so it
  // must exist even if no table names it.
  EXPECT_NE(doc.panel(100), nullptr);
}

}  // namespace

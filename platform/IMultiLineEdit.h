// IMultiLineEdit: the editable multi-line text control. Lines are the control's own (paragraphs), not
// wrapped screen rows. Bytes that are not valid UTF-8 survive the trip in and out unchanged. Positions
// count bytes of the text from its start (a character beyond ASCII takes several).
#pragma once

#include <string>

#include "platform/IString.h"
#include "platform/IWindow.h"
#include "platform/geometry.h"

class IMultiLineEdit : public IWindow {
 public:
  enum EOLFormat { cfText = 0, noTran = 1 };  // 0: CR LF in files; 1: text taken as it stands
  enum Style : unsigned long { defaultStyle = 0x1 };

  IMultiLineEdit(unsigned long id, IWindow* parent, IWindow* owner, const IRectangle& rect = IRectangle(),
                 unsigned long style = defaultStyle);
  ~IMultiLineEdit() override;

  // Undo brings the text back. The history from before (before the undo step it is part of) goes,
  // so the display keeps no more than one whole text for undo.
  IMultiLineEdit& removeAll();
  IString text() const;  // the whole text, line ends as "\n"
  // The text of line (from 0) without its line end; empty beyond the last line.
  IString text(unsigned long line) const;
  // Lines, an empty last line not counted: 0 for an empty control.
  unsigned long numberOfLines() const;

  IMultiLineEdit& setCursorPosition(unsigned long position);
  unsigned long cursorPosition() const;
  IMultiLineEdit& setCursorLinePosition(unsigned long line);  // start of that line
  unsigned long cursorLinePosition() const;

  // Holding the refresh suspends repainting; releasing repaints once.
  IMultiLineEdit& disableUpdate();
  IMultiLineEdit& enableUpdate(bool refresh = true);
  bool isUpdateEnabled() const;

  // text as a new last line.
  IMultiLineEdit& addLineAsLast(const char* text, EOLFormat format = cfText);
  // text directly after the last character.
  IMultiLineEdit& addAsLast(const char* text, EOLFormat format = cfText);
  // text as a line of its own at the cursor: a line end goes ahead of it unless the cursor stands at
  // the start of a line, and one behind it; the cursor ends behind that.
  IMultiLineEdit& insertLineAtCursor(const char* text);

  // The largest file the display takes in: far above any report, and still a text it holds in a
  // little more memory than its size.
  static constexpr unsigned long maxFileBytes = 2048ul * 1024 * 1024;

  // Whether importFromFile would take the file in: a regular file that can be opened for reading,
  // of 2 to maxFileBytes bytes by its size; tooLarge for one of more than maxFileBytes.
  enum ImportCheck { importable, tooLarge, notImportable };
  static ImportCheck checkImport(const char* fileName);
  // All bytes of the file but its last go in at the cursor, as insertBytes puts them; undo takes
  // them out again in one step. Only a regular file of 2 to maxFileBytes bytes by its size is read,
  // and no more than that size. Returns the bytes taken; 0, inserting nothing, when the file cannot
  // be read or holds fewer than two bytes. A big file goes in piece by piece and the window answers
  // between the pieces, also when the import runs on the user-interface thread.
  unsigned long importFromFile(const char* fileName, EOLFormat format = cfText);
  // importFromFile for the regular file open on descriptor, read from its start whatever its
  // offset; the descriptor is closed. Negative: nothing is inserted.
  unsigned long importFromDescriptor(int descriptor, EOLFormat format = cfText);
  // All of bytes but the last go in at the cursor (CR LF, lone CR and lone LF each end a line) as
  // one edit, in pieces as importFromFile does; the cursor ends behind them. Returns the bytes taken;
  // 0, inserting nothing, for fewer than two bytes.
  unsigned long insertBytes(const std::string& bytes);
  // Short memory never ends the program: an import, an insertion, a paste, typing or an undo that
  // cannot get its memory changes nothing, and a box with this title and text says so.
  IMultiLineEdit& setNoMemoryBox(const IString& title, const IString& text);
  // Whether the last import, insertion or export of the program's failed for want of memory (an
  // export says nothing itself: its caller tells the user).
  bool lackedMemory() const;
  // The whole text with CR LF line ends, then one byte 0x1A. Returns the text bytes written; 0 when
  // the control is empty (nothing is opened) or the file cannot be written. The bytes go to a new
  // file that replaces an old one only once all are written, so a failed export leaves it whole.
  // "PRN" is the printer. The text is taken out piece by piece and never held whole a second time;
  // one that cannot get the little memory it needs writes nothing (lackedMemory tells).
  unsigned long exportToFile(const char* fileName, EOLFormat format = cfText);

  IMultiLineEdit& copy();
  IMultiLineEdit& cut();
  IMultiLineEdit& paste();
  IMultiLineEdit& selectRange(unsigned long start, unsigned long end);
  bool hasSelectedText() const;
  IMultiLineEdit& undo();
  // Every change between the two, removeAll included, is one step of undo; a step begun inside
  // another is part of it.
  IMultiLineEdit& beginUndoStep();
  IMultiLineEdit& endUndoStep();
  bool isChanged() const;
  IMultiLineEdit& resetChangedFlag();
  static bool clipboardHasText();

  IMultiLineEdit& enableWordWrap(bool wrap = true);
  IMultiLineEdit& disableWordWrap() { return enableWordWrap(false); }
  bool isWordWrap() const;
};

// The display operations by the names the program uses.
inline void clearDisplay(IMultiLineEdit& display) { display.removeAll(); }
inline void setDisplayCursor(IMultiLineEdit& display, unsigned long position) { display.setCursorPosition(position); }
inline void setDisplayCursorLine(IMultiLineEdit& display, unsigned long line) { display.setCursorLinePosition(line); }
inline void holdDisplayRefresh(IMultiLineEdit& display) { display.disableUpdate(); }
inline void releaseDisplayRefresh(IMultiLineEdit& display, bool refresh) { display.enableUpdate(refresh); }
inline void insertDisplayLine(IMultiLineEdit& display, const char* text) { display.insertLineAtCursor(text); }
inline void appendDisplayLine(IMultiLineEdit& display, const char* text, IMultiLineEdit::EOLFormat format) {
  display.addLineAsLast(text, format);
}

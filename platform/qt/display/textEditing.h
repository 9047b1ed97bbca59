// The display's editing: the text, the cursor with its selection anchor, undo and the changed flag.
// Positions count bytes of the text. Plain C++, private to the layer.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/qt/display/textBuffer.h"

class TextEditing {
 public:
  const TextBuffer& text() const { return text_; }
  std::size_t cursor() const { return cursor_; }
  std::size_t anchor() const { return anchor_; }
  bool hasSelection() const { return cursor_ != anchor_; }
  std::size_t selectionStart() const { return cursor_ < anchor_ ? cursor_ : anchor_; }
  std::size_t selectionEnd() const { return cursor_ < anchor_ ? anchor_ : cursor_; }
  bool isChanged() const { return changed_; }
  TextBuffer::ChangedLines takeChangedLines() { return text_.takeChangedLines(); }
  void resetChanged() { changed_ = false; }

  // Both clamped to the text; without keepAnchor the selection goes.
  void setCursor(std::size_t pos, bool keepAnchor = false);
  void select(std::size_t anchor, std::size_t cursor);

  // Inserts at pos; the cursor and the anchor move along when they stand at pos or behind it.
  // bytes hold "\n" as their only line end. One undo step, or part of the typing run with
  // mergeTyping.
  void insert(std::size_t pos, const char* bytes, std::size_t n, const std::vector<std::size_t>* lineBreaks = nullptr,
              bool mergeTyping = false);
  void erase(std::size_t pos, std::size_t n);
  // The selection replaced by bytes (or bytes put in at the cursor), as one undo step.
  void replaceSelection(const std::string& bytes, bool typing = false);
  // Starts an undo step that the following edits join until endStep; a step begun inside another
  // is part of it.
  void beginStep() {
    if (openSteps_++ == 0) stepStarted_ = false;
  }
  void endStep() {
    if (openSteps_ > 0) --openSteps_;
  }
  bool inStep() const { return openSteps_ > 0; }
  // Takes back the last step; false, changing nothing, when there is none or a step is open.
  bool undo();
  // All text gone, the undo history with it; the text counts as unchanged.
  void clear();
  // Inside a step: all text gone as an edit that undo brings back (the text is kept, not copied).
  // Outside one: clear.
  void eraseAll();
  // Room for extra more bytes at the cursor, the text moved at most maxMove bytes a call; true once
  // the room is there.
  bool makeRoom(std::size_t extra, std::size_t maxMove) {
    text_.reserve(extra);
    return text_.moveRoomToward(cursor_, maxMove);
  }

 private:
  struct Edit {
    enum Kind { inserted, erased, erasedAll } kind;
    std::size_t pos;
    std::size_t length;
    std::string bytes;  // what was erased
    bool joinsPrevious;
    bool typing;
    TextBuffer all;  // the whole text that went
  };
  void record(Edit edit);
  void takeAll();

  TextBuffer text_;
  std::size_t cursor_ = 0;
  std::size_t anchor_ = 0;
  bool changed_ = false;
  std::vector<Edit> history_;
  int openSteps_ = 0;
  bool stepStarted_ = false;
};

// The display's editing: the text, the cursor with its selection anchor, undo and the changed flag.
// Positions count bytes of the text. Plain C++, private to the layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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
  // Goes up with every change of the text.
  std::uint64_t revision() const { return revision_; }

  // Both clamped to the text; without keepAnchor the selection goes.
  void setCursor(std::size_t pos, bool keepAnchor = false);
  void select(std::size_t anchor, std::size_t cursor);

  // Every change fails as a whole: when memory runs short it throws std::bad_alloc and the text,
  // the cursor and the undo history stay as they were.

  // Inserts at pos; the cursor and the anchor move along when they stand at pos or behind it.
  // bytes hold "\n" as their only line end. One undo step, or part of the typing run with
  // mergeTyping.
  void insert(std::size_t pos, const char* bytes, std::size_t n, bool mergeTyping = false);
  // As insert, for bytes written straight into the text's room (TextBuffer::roomAt), with the index
  // that TextBuffer::indexWith has worked out for them; cannot fail once the history has room.
  char* roomAt(std::size_t pos, std::size_t n) { return text_.roomAt(pos, n); }
  void insertIndexed(std::size_t pos, std::size_t n, TextBuffer::Index&& index);
  void erase(std::size_t pos, std::size_t n);
  // The selection replaced by bytes (or bytes put in at the cursor), as one undo step.
  void replaceSelection(const std::string& bytes, bool typing = false);
  // Starts an undo step that the following edits join until endStep; a step begun inside another
  // is part of it.
  void beginStep() {
    if (openSteps_++ > 0) return;
    stepStarted_ = false;
    stepBegin_ = history_.size();
  }
  void endStep() {
    if (openSteps_ > 0) --openSteps_;
  }
  bool inStep() const { return openSteps_ > 0; }
  // Takes back the insertion of n bytes at pos that is the last edit (a failed import's), as if it had
  // never been; needs no memory.
  void takeBackInsertion(std::size_t pos, std::size_t n);
  // Takes back the last step; false, changing nothing, when there is none or a step is open.
  bool undo();
  // Gives back the last step undone; false, changing nothing, when there is none or a step is open.
  // Any new edit leaves nothing to redo.
  bool redo();
  // All text gone, the undo history with it; the text counts as unchanged.
  void clear();
  // All text gone as an edit that undo brings back (the text is kept, not copied); outside a step it
  // is one of its own. The history before the step goes, so no more than one whole text is kept. An
  // empty text changes nothing.
  void eraseAll();
  // Room for extra more bytes at the cursor, the text moved at most maxMove bytes a call; true once
  // the room is there.
  bool makeRoom(std::size_t extra, std::size_t maxMove) {
    return growRoom(extra, maxMove) && text_.moveRoomToward(cursor_, maxMove);
  }
  // Room for extra more bytes somewhere, as makeRoom; a room that must grow goes to the text's end
  // first, so that growing it moves no text in one go.
  bool growRoom(std::size_t extra, std::size_t maxMove) {
    if (text_.spareBytes() < extra && !text_.moveRoomToward(text_.size(), maxMove)) return false;
    text_.reserve(extra);
    return true;
  }

 private:
  struct Edit {
    enum Kind { inserted, erased, erasedAll } kind;
    std::size_t pos;
    std::size_t length;
    std::string bytes;  // what was erased
    bool joinsPrevious;
    bool typing;
    std::optional<TextBuffer> all;  // the whole text that went (none for other edits: nothing allocated)
  };
  void record(Edit edit);
  // The cursor, the flag and the history after n bytes have gone in at pos.
  void noteInsertion(std::size_t pos, std::size_t n, bool mergeTyping);
  // Room for one more edit in the history, so that recording one cannot fail.
  void reserveRecord();
  // Room for one more edit in edits; false, changing nothing, when there is no memory for it.
  static bool roomForOneMore(std::vector<Edit>& edits);
  // Does the opposite of edit, which becomes that opposite. An undone insertion's bytes must have
  // been taken into it first, where they are to be kept.
  void reverse(Edit& edit);
  void takeAll();

  TextBuffer text_;
  std::size_t cursor_ = 0;
  std::size_t anchor_ = 0;
  bool changed_ = false;
  std::uint64_t revision_ = 0;
  std::vector<Edit> history_;
  std::vector<Edit> undone_;  // newest undone last, each step in the order it was done
  int openSteps_ = 0;
  bool stepStarted_ = false;
  std::size_t stepBegin_ = 0;  // the open step's first edit in history_
};

#include "platform/qt/display/textEditing.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Redo keeps a copy of an undone insertion up to this size: a bigger copy would hold the window.
constexpr std::size_t maxCopiedForRedo = std::size_t{16} << 20;

std::size_t afterInsert(std::size_t p, std::size_t pos, std::size_t n) { return p >= pos ? p + n : p; }

std::size_t afterErase(std::size_t p, std::size_t pos, std::size_t n) {
  if (p >= pos + n) return p - n;
  return p > pos ? pos : p;
}

}  // namespace

void TextEditing::setCursor(std::size_t pos, bool keepAnchor) {
  cursor_ = std::min(pos, text_.size());
  if (!keepAnchor) anchor_ = cursor_;
}

void TextEditing::select(std::size_t anchor, std::size_t cursor) {
  anchor_ = std::min(anchor, text_.size());
  cursor_ = std::min(cursor, text_.size());
}

void TextEditing::record(Edit edit) {
  edit.joinsPrevious = openSteps_ > 0 && stepStarted_;
  if (openSteps_ > 0) stepStarted_ = true;
  history_.push_back(std::move(edit));
}

void TextEditing::reserveRecord() {
  if (history_.size() == history_.capacity()) history_.reserve(history_.size() * 2 + 16);
}

bool TextEditing::roomForOneMore(std::vector<Edit>& edits) {
  try {
    if (edits.size() == edits.capacity()) edits.reserve(edits.size() * 2 + 16);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void TextEditing::insert(std::size_t pos, const char* bytes, std::size_t n, bool mergeTyping) {
  if (n == 0) return;
  pos = std::min(pos, text_.size());
  std::memcpy(text_.roomAt(pos, n), bytes, n);
  reserveRecord();
  text_.insertWritten(pos, n);
  noteInsertion(pos, n, mergeTyping);
}

void TextEditing::insertIndexed(std::size_t pos, std::size_t n, TextBuffer::Index&& index) {
  if (n == 0) return;
  pos = std::min(pos, text_.size());
  reserveRecord();
  text_.insertIndexed(n, std::move(index));
  noteInsertion(pos, n, false);
}

void TextEditing::noteInsertion(std::size_t pos, std::size_t n, bool mergeTyping) {
  undone_.clear();
  cursor_ = afterInsert(cursor_, pos, n);
  anchor_ = afterInsert(anchor_, pos, n);
  changed_ = true;
  ++revision_;
  if (mergeTyping && openSteps_ == 0 && !history_.empty()) {
    Edit& last = history_.back();
    if (last.kind == Edit::inserted && last.typing && last.pos + last.length == pos) {
      last.length += n;
      return;
    }
  }
  // The pieces of one import, one after the other, are one edit.
  if (openSteps_ > 0 && stepStarted_ && !history_.empty()) {
    Edit& last = history_.back();
    if (last.kind == Edit::inserted && !last.typing && last.pos + last.length == pos) {
      last.length += n;
      return;
    }
  }
  record({Edit::inserted, pos, n, {}, false, mergeTyping, {}});
}

void TextEditing::erase(std::size_t pos, std::size_t n) {
  if (pos >= text_.size()) return;
  n = std::min(n, text_.size() - pos);
  if (n == 0) return;
  if (n == text_.size()) {
    takeAll();  // undo keeps the text itself, not a copy of it
    return;
  }
  undone_.clear();
  std::string bytes = text_.slice(pos, n);
  reserveRecord();
  text_.erase(pos, n);
  cursor_ = afterErase(cursor_, pos, n);
  anchor_ = afterErase(anchor_, pos, n);
  changed_ = true;
  ++revision_;
  record({Edit::erased, pos, n, std::move(bytes), false, false, {}});
}

void TextEditing::replaceSelection(const std::string& bytes, bool typing) {
  const bool selected = hasSelection();
  if (selected) beginStep();
  const std::size_t start = selectionStart();
  const std::size_t cursor = cursor_;
  const std::size_t anchor = anchor_;
  const bool changed = changed_;
  bool erased = false;
  try {
    if (selected) erase(start, selectionEnd() - start);
    erased = selected;
    insert(start, bytes.data(), bytes.size(), typing && !selected);
  } catch (const std::bad_alloc&) {
    if (selected) endStep();
    if (erased) {
      undo();  // the marked text back: it fits in the room its going left
      cursor_ = cursor;
      anchor_ = anchor;
      changed_ = changed;
    }
    throw;
  }
  cursor_ = anchor_ = start + bytes.size();
  if (selected) endStep();
}

void TextEditing::takeBackInsertion(std::size_t pos, std::size_t n) {
  text_.erase(pos, n);
  cursor_ = afterErase(cursor_, pos, n);
  anchor_ = afterErase(anchor_, pos, n);
  if (history_.empty()) return;
  Edit& last = history_.back();
  if (last.kind != Edit::inserted || last.pos != pos) return;
  last.length -= std::min(last.length, n);
  if (last.length > 0) return;
  if (!last.joinsPrevious && openSteps_ > 0) stepStarted_ = false;  // the step's first edit went
  history_.pop_back();
}

bool TextEditing::undo() {
  // An open step is an edit of the program's still going on (a report or a file-name list going in);
  // undoing part of it would leave the rest joined to the step before.
  if (history_.empty() || inStep()) return false;
  bool more = true;
  while (more && !history_.empty()) {
    // Taken off the history only once it is undone: an erase whose bytes find no memory stays there.
    Edit& edit = history_.back();
    more = edit.joinsPrevious;
    // Redo keeps what an undone insertion took out; without the memory for that, undo still goes on
    // and there is nothing to redo. An insertion that is the whole text (a report or a file that
    // replaced the display) becomes a clearing, which trades the text away rather than copying it;
    // one too big to copy in a moment is not kept.
    bool redoable = roomForOneMore(undone_);
    if (redoable && edit.kind == Edit::inserted && edit.pos == 0 && edit.length == text_.size()) {
      edit.all.emplace();
      edit.kind = Edit::erasedAll;
    } else if (redoable && edit.kind == Edit::inserted) {
      if (edit.length > maxCopiedForRedo) {
        redoable = false;
      } else {
        try {
          edit.bytes = text_.slice(edit.pos, edit.length);
        } catch (const std::bad_alloc&) {
          redoable = false;
        }
      }
    }
    reverse(edit);
    if (redoable) {
      undone_.push_back(std::move(edit));
    } else {
      undone_.clear();
    }
    history_.pop_back();
  }
  changed_ = true;
  ++revision_;
  return true;
}

bool TextEditing::redo() {
  if (undone_.empty() || inStep()) return false;
  do {
    // As undo: taken off only once it is redone, and what it needs is had before the text changes.
    Edit& edit = undone_.back();
    if (edit.kind == Edit::inserted) edit.bytes = text_.slice(edit.pos, edit.length);
    reserveRecord();
    reverse(edit);
    history_.push_back(std::move(edit));
    undone_.pop_back();
  } while (!undone_.empty() && undone_.back().joinsPrevious);
  changed_ = true;
  ++revision_;
  return true;
}

void TextEditing::reverse(Edit& edit) {
  if (edit.kind == Edit::inserted) {
    text_.erase(edit.pos, edit.length);  // its bytes, when kept, were taken before
    edit.kind = Edit::erased;
    cursor_ = anchor_ = edit.pos;
  } else if (edit.kind == Edit::erased) {
    text_.insert(edit.pos, edit.bytes.data(), edit.bytes.size());
    std::string().swap(edit.bytes);
    edit.kind = Edit::inserted;
    cursor_ = anchor_ = edit.pos + edit.length;
  } else {
    // The text that went and the empty text before it trade places, and so do the cursors.
    text_.swap(*edit.all);
    std::swap(cursor_, edit.pos);
    cursor_ = anchor_ = std::min(cursor_, text_.size());
  }
}

void TextEditing::clear() {
  text_.clear();
  cursor_ = anchor_ = 0;
  changed_ = false;
  ++revision_;
  std::vector<Edit>().swap(history_);
  std::vector<Edit>().swap(undone_);
  openSteps_ = 0;
  stepBegin_ = 0;
}

void TextEditing::eraseAll() {
  if (text_.size() == 0) return;
  const std::size_t earlier = openSteps_ > 0 ? stepBegin_ : history_.size();
  history_.erase(history_.begin(), history_.begin() + static_cast<std::ptrdiff_t>(earlier));
  stepBegin_ = 0;
  takeAll();
}

void TextEditing::takeAll() {
  reserveRecord();
  TextBuffer empty;
  undone_.clear();
  Edit edit{Edit::erasedAll, cursor_, 0, {}, false, false, std::move(text_)};
  text_ = std::move(empty);
  cursor_ = anchor_ = 0;
  changed_ = true;
  ++revision_;
  record(std::move(edit));
}

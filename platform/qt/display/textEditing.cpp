#include "platform/qt/display/textEditing.h"

#include <algorithm>

namespace {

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

void TextEditing::insert(std::size_t pos, const char* bytes, std::size_t n, const std::vector<std::size_t>* lineBreaks,
                         bool mergeTyping) {
  if (n == 0) return;
  pos = std::min(pos, text_.size());
  undone_.clear();
  text_.insert(pos, bytes, n, lineBreaks);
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
  if (selected) erase(start, selectionEnd() - start);
  insert(start, bytes.data(), bytes.size(), nullptr, typing && !selected);
  cursor_ = anchor_ = start + bytes.size();
  if (selected) endStep();
}

bool TextEditing::undo() {
  // An open step is an edit of the program's still going on (a report or a file-name list going in);
  // undoing part of it would leave the rest joined to the step before.
  if (history_.empty() || inStep()) return false;
  bool more = true;
  while (more && !history_.empty()) {
    Edit edit = std::move(history_.back());
    history_.pop_back();
    more = edit.joinsPrevious;
    reverse(edit);
    undone_.push_back(std::move(edit));
  }
  changed_ = true;
  ++revision_;
  return true;
}

bool TextEditing::redo() {
  if (undone_.empty() || inStep()) return false;
  do {
    Edit edit = std::move(undone_.back());
    undone_.pop_back();
    reverse(edit);
    history_.push_back(std::move(edit));
  } while (!undone_.empty() && undone_.back().joinsPrevious);
  changed_ = true;
  ++revision_;
  return true;
}

void TextEditing::reverse(Edit& edit) {
  if (edit.kind == Edit::inserted) {
    edit.bytes = text_.slice(edit.pos, edit.length);
    text_.erase(edit.pos, edit.length);
    edit.kind = Edit::erased;
    cursor_ = anchor_ = edit.pos;
  } else if (edit.kind == Edit::erased) {
    text_.insert(edit.pos, edit.bytes.data(), edit.bytes.size());
    std::string().swap(edit.bytes);
    edit.kind = Edit::inserted;
    cursor_ = anchor_ = edit.pos + edit.length;
  } else {
    // The text that went and the empty text before it trade places, and so do the cursors.
    text_.swap(edit.all);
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
}

void TextEditing::eraseAll() {
  if (openSteps_ == 0) {
    clear();
  } else {
    takeAll();
  }
}

void TextEditing::takeAll() {
  undone_.clear();
  Edit edit{Edit::erasedAll, cursor_, 0, {}, false, false, std::move(text_)};
  text_ = TextBuffer();
  cursor_ = anchor_ = 0;
  changed_ = true;
  ++revision_;
  record(std::move(edit));
}

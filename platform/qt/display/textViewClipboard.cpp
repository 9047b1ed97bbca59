// The clipboard and the window system's primary selection: copy, cut, paste and what is marked.
// Other programs get real text; within the program the exact bytes go in a format of its own.
#include "platform/qt/display/textView.h"

#include <QApplication>
#include <QClipboard>
#include <QPointer>
#include <memory>

#include "platform/qt/display/byteText.h"

namespace {

constexpr char bytesFormat[] = "application/x-veldspar-bytes";
constexpr char textFormat[] = "text/plain";

// Marked bytes for the clipboard or the primary selection, as real text and exactly. A small or
// copied selection is kept with the data; a big one marked (all of a report) is read from the view
// when asked for, as long as its text has not changed.
class MarkedBytes : public QMimeData {
 public:
  MarkedBytes(const TextView* view, bool copied) {
    const TextEditing& edit = view->editing();
    start_ = edit.selectionStart();
    length_ = edit.selectionEnd() - start_;
    if (copied || length_ <= keptBytes) {
      bytes_ = edit.text().slice(start_, length_);
      kept_ = true;
    } else {
      view_ = view;
      revision_ = edit.revision();
    }
  }
  QStringList formats() const override {
    if (!kept_ && (!view_ || view_->editing().revision() != revision_)) return {};
    return {textFormat, bytesFormat};
  }

 protected:
  QVariant retrieveData(const QString& format, QMetaType) const override {
    if (!formats().contains(format)) return {};
    const std::string read = kept_ ? std::string() : view_->editing().text().slice(start_, length_);
    const std::string& bytes = kept_ ? bytes_ : read;
    if (format == QLatin1String(bytesFormat)) return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return textForOtherPrograms(bytes.data(), bytes.size());
  }

 private:
  static constexpr std::size_t keptBytes = std::size_t{1} << 20;
  std::size_t start_ = 0;
  std::size_t length_ = 0;
  bool kept_ = false;
  std::string bytes_;
  QPointer<const TextView> view_;
  std::uint64_t revision_ = 0;
};

std::unique_ptr<QMimeData>& ownPrimarySelection() {
  static std::unique_ptr<QMimeData> data;
  return data;
}

}  // namespace

const QMimeData* TextView::primarySelection() {
  QClipboard* clipboard = QApplication::clipboard();
  return clipboard->supportsSelection() ? clipboard->mimeData(QClipboard::Selection) : ownPrimarySelection().get();
}

void TextView::offerSelection() {
  if (!edit_.hasSelection()) return;
  QClipboard* clipboard = QApplication::clipboard();
  if (clipboard->supportsSelection()) {
    clipboard->setMimeData(new MarkedBytes(this, false), QClipboard::Selection);
  } else {
    ownPrimarySelection() = std::make_unique<MarkedBytes>(this, false);
  }
}

void TextView::select(std::size_t anchor, std::size_t cursor) {
  edit_.select(anchor, cursor);
  offerSelection();
  showCursor();
}

void TextView::copy() {
  if (!edit_.hasSelection()) return;
  QApplication::clipboard()->setMimeData(new MarkedBytes(this, true));
}

void TextView::cut() {
  if (!edit_.hasSelection()) return;
  copy();
  if (whileMemoryLasts([&] { edit_.replaceSelection({}); })) edited();
}

void TextView::paste() {
  std::string bytes;
  if (whileMemoryLasts([&] { bytes = pastedBytes(QApplication::clipboard()->mimeData()); })) insertPasted(bytes);
}

std::string TextView::pastedBytes(const QMimeData* data) {
  QByteArray raw;
  if (data && data->hasFormat(bytesFormat)) {
    raw = data->data(bytesFormat);
  } else if (data && data->hasText()) {
    raw = data->text().toUtf8();
  }
  std::string bytes;
  bool afterCR = false;
  appendWithLineFeeds(bytes, raw.constData(), static_cast<std::size_t>(raw.size()), afterCR);
  return bytes;
}

void TextView::insertPasted(const std::string& bytes) {
  if (bytes.empty()) return;
  if (whileMemoryLasts([&] { edit_.replaceSelection(bytes); })) edited();
}

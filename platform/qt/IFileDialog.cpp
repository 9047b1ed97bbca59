#include "platform/IFileDialog.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QMimeDatabase>
#include <QStringList>

#include "platform/qt/frameWidget.h"
#include "platform/qt/window.h"

namespace {

QString nameText(const IString& name) { return QFile::decodeName(QByteArray(name.c_str(), int(name.length()))); }

IString nameBytes(const QString& name) {
  const QByteArray bytes = QFile::encodeName(name);
  return IString(bytes.constData(), std::size_t(bytes.size()));
}

// Icons and types from names alone: the default provider reads a file's first bytes to tell its type,
// and a read of a special file (/proc/kmsg, a fifo) can block the dialog for ever.
class NameOnlyIcons : public QFileIconProvider {
 public:
  QIcon icon(IconType type) const override { return QFileIconProvider::icon(type); }
  QIcon icon(const QFileInfo& info) const override {
    return QFileIconProvider::icon(info.isDir() ? QFileIconProvider::Folder : QFileIconProvider::File);
  }
  QString type(const QFileInfo& info) const override {
    if (info.isDir()) return QStringLiteral("Folder");
    return QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension).comment();
  }
};

bool isPattern(const QString& name) { return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?')); }

// The initial name: a directory part to start in (when there is one; a relative one from the current
// directory) and a last part that is either a name to offer or a pattern to list by.
void applyInitialName(QFileDialog& dialog, const QString& initial) {
  const qsizetype cut = initial.lastIndexOf(QLatin1Char('/'));
  const QString name = cut < 0 ? initial : initial.mid(cut + 1);
  // Qt keeps a relative directory as it stands and then gives back relative names.
  if (cut == 0) dialog.setDirectory(QStringLiteral("/"));
  if (cut > 0) dialog.setDirectory(QDir::current().absoluteFilePath(initial.left(cut)));
  if (isPattern(name)) {
    dialog.setNameFilter(name);
  } else if (!name.isEmpty()) {
    dialog.selectFile(name);
  }
}

}  // namespace

IFileDialog::IFileDialog(IWindow* /*parent*/, IWindow* owner, const Settings& settings) {
  // Qt's dialog has no parent of its own besides the window it is modal for; the desktop parent is
  // the default, so the parent argument changes nothing here.
  onUiThread([&] {
    ensureQtApplication();
    QWidget* ownerWidget = widgetOf(owner);
    NameOnlyIcons icons;  // outlives the dialog
    QFileDialog dialog(ownerWidget ? ownerWidget->window() : nullptr);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&icons);
    if (settings.saveAs) {
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setFileMode(QFileDialog::AnyFile);
      dialog.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
      dialog.setAcceptMode(QFileDialog::AcceptOpen);
      dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (!settings.title.isEmpty()) dialog.setWindowTitle(escapeWindowTitle(nameText(settings.title)));
    applyInitialName(dialog, nameText(settings.fileName));
    dialog.setWindowModality(ownerWidget ? Qt::WindowModal : Qt::ApplicationModal);
    ok_ = dialog.exec() == QDialog::Accepted;
    const QStringList chosen = dialog.selectedFiles();
    if (ok_ && !chosen.isEmpty()) name_ = nameBytes(chosen.first());
    rc_ = 0;
  });
}

IString IFileDialog::fileName(unsigned number) const { return number == 0 ? name_ : IString(); }

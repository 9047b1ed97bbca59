/*
 * Runs Qt's own font dialog modally and, once accepted, writes the choice back through
 * settings.font.
 */
#include "platform/IFontDialog.h"

#include <QFontDialog>
#include <QFontInfo>

#include "platform/qt/display/byteText.h"
#include "platform/qt/frameWidget.h"
#include "platform/qt/window.h"

IFontDialog::IFontDialog(IWindow* /*parent*/, IWindow* owner, Settings& settings) {
  // As with the file dialog, the desktop parent is Qt's default; only the owner makes it modal.
  onUiThread([&] {
    ensureQtApplication();
    QWidget* ownerWidget = widgetOf(owner);
    QFontDialog dialog(ownerWidget ? ownerWidget->window() : nullptr);
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    if (settings.font) {
      const int points = static_cast<int>(settings.font->pointSize());
      // With a size of -1 QFont picks its default size.
      dialog.setCurrentFont(QFont(textFromBytes(settings.font->name()), points > 0 ? points : -1));
    }
    if (!settings.title.isEmpty()) dialog.setWindowTitle(escapeWindowTitle(textFromBytes(settings.title)));
    dialog.setWindowModality(ownerWidget ? Qt::WindowModal : Qt::ApplicationModal);
    ok_ = dialog.exec() == QDialog::Accepted;
    // The same object gives the starting font and takes the result, so a cancelled dialog leaves
    // it as it was.
    if (ok_ && settings.font) {
      const QFont chosen = dialog.selectedFont();
      int points = chosen.pointSize();
      // A font sized in pixels has no point size of its own, so the resolved font is asked.
      if (points <= 0) points = QFontInfo(chosen).pointSize();
      *settings.font = IFont(bytesFromText(chosen.family()), points > 0 ? static_cast<unsigned long>(points) : 0);
    }
  });
}

// Typing a file name into Qt's file dialog as a user would.
#pragma once

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <chrono>

#include "support/wait.h"

// The dialog lists its directory on a thread of its own and marks the offered file once the listing
// arrives; a row still marked then wins over a typed name. A user types after the listing is there:
// so wait for it (bounded), then clear the mark and type.
inline void typeFileName(QFileDialog* dialog, const QString& name) {
  if (auto* model = dialog->findChild<QFileSystemModel*>()) {
    const QModelIndex root = model->index(dialog->directory().absolutePath());
    waitUntil([&] { return model->rowCount(root) > 0; }, std::chrono::seconds(5));
    pumpEventsFor(std::chrono::milliseconds(30));
  }
  if (auto* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"))) {
    list->selectionModel()->clearSelection();
  }
  if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
    edit->setFocus();
    edit->setText(name);
  }
}

// Reaching the real menus in tests: an item's action by its id, and closing what is open.
#pragma once

#include <QAction>
#include <QApplication>
#include <QList>
#include <QWidget>

// The action of item id among actions (one level), null when there is none; separators are skipped.
inline QAction* actionWithId(const QList<QAction*>& actions, unsigned long id) {
  for (QAction* a : actions) {
    if (!a->isSeparator() && a->data().toULongLong() == id) return a;
  }
  return nullptr;
}

// Closes every open pull-down.
inline void closePopups() {
  while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  QApplication::processEvents();
}

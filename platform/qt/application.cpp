#include <QApplication>
#include <QMetaObject>
#include <QThread>

#include <cstdio>
#include <cstdlib>

#include "platform/IApplication.h"
#include "platform/qt/uithread.h"

namespace {
int qtArgc = 1;
char qtArg0[] = "veldspar";
char* qtArgv[] = {qtArg0, nullptr};
}  // namespace

void ensureQtApplication() {
  if (!QCoreApplication::instance()) {
    auto* app = new QApplication(qtArgc, qtArgv);  // lives as long as the process
    app->setQuitOnLastWindowClosed(false);          // the main frame's close ends the loop itself
  }
}

bool onUserInterfaceThread() {
  ensureQtApplication();
  return QThread::currentThread() == QCoreApplication::instance()->thread();
}

void onUiThread(const std::function<void()>& op) {
  if (onUserInterfaceThread()) {
    op();
  } else {
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&op] { op(); }, Qt::BlockingQueuedConnection);
  }
}

ICurrentApplication& IApplication::current() {
  static ICurrentApplication application;
  ensureQtApplication();
  return application;
}

ICurrentApplication& ICurrentApplication::setArgs(int, char**) { return *this; }

void ICurrentApplication::run() {
  ensureQtApplication();
  QApplication::exec();
}

void ICurrentApplication::exit(int code) {
  std::fflush(nullptr);
  // At once: a worker may still be using the windows, so no destructor of theirs may run.
  std::_Exit(code);
}

#include "platform/message_box.h"

#include <atomic>
#include <cstdio>

#include "platform/main_thread.h"

namespace norvik {
namespace {
std::atomic<bool> gHeadless{false};

MessagePresenter& Presenter() {
  static MessagePresenter presenter;
  return presenter;
}
}  // namespace

void WriteMessageLine(const QString& text, const QString& caption) {
  const QByteArray line = (caption + ": " + text).toUtf8();
  std::fprintf(stderr, "%s\n", line.constData());
  std::fflush(stderr);
}

void SetHeadless(bool headless) {
  gHeadless = headless;
}

bool Headless() {
  return gHeadless;
}

void SetMessagePresenter(MessagePresenter presenter) {
  Presenter() = std::move(presenter);
}

void ShowMessageBox(const QString& text, const QString& caption, MessageIcon icon) {
  // A window can only be shown from the main thread; elsewhere the line form serves.
  if (Presenter() && IsMainThread())
    Presenter()(text, caption, icon);
  else
    WriteMessageLine(text, caption);
}

}  // namespace norvik

#include "platform/message_box.h"

#include <cstdio>

#include "platform/main_thread.h"

namespace norvik {
namespace {
MessagePresenter& Presenter() {
  static MessagePresenter presenter;
  return presenter;
}

void WriteToStderr(const QString& text, const QString& caption) {
  const QByteArray line = (caption + ": " + text).toUtf8();
  std::fprintf(stderr, "%s\n", line.constData());
  std::fflush(stderr);
}
}  // namespace

void SetMessagePresenter(MessagePresenter presenter) {
  Presenter() = std::move(presenter);
}

void ShowMessageBox(const QString& text, const QString& caption, MessageIcon icon) {
  // A window can only be shown from the main thread; elsewhere the line form serves.
  if (Presenter() && IsMainThread())
    Presenter()(text, caption, icon);
  else
    WriteToStderr(text, caption);
}

}  // namespace norvik

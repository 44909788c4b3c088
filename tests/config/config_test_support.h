#pragma once
// Shared pieces of the configuration tests: message boxes and the process's
// end are captured instead of shown and performed.

#include <QString>
#include <QStringList>
#include <stdexcept>

#include "platform/message_box.h"
#include "platform/termination.h"

namespace norvik::test {

// Deliberately not a std::exception: code that swallows errors must not
// swallow the end of the process.
struct ProcessEnded {
  int code;
};

// Records every message box as "CAPTION: TEXT" and turns the immediate end
// of the process into a ProcessEnded exception.
class CapturedUi {
 public:
  CapturedUi() {
    Boxes().clear();
    SetMessagePresenter([](const QString& text, const QString& caption, MessageIcon) {
      Boxes() << caption + ": " + text;
    });
    SetEndProcessHandler([](int code) { throw ProcessEnded{code}; });
  }
  ~CapturedUi() {
    SetMessagePresenter(nullptr);
    SetEndProcessHandler(nullptr);
  }
  static QStringList& Boxes() {
    static QStringList boxes;
    return boxes;
  }
};

}  // namespace norvik::test

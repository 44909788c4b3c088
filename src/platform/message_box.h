#pragma once
// Message boxes. Without a screen every box is one line "CAPTION: TEXT" on
// standard error; the shell installs a windowed presenter when it has one.

#include <QString>
#include <functional>

namespace norvik {

enum class MessageIcon { Error, Information, Warning };

using MessagePresenter =
    std::function<void(const QString& text, const QString& caption, MessageIcon icon)>;

void ShowMessageBox(const QString& text, const QString& caption,
                    MessageIcon icon = MessageIcon::Error);

// Replaces the presenter (nullptr restores the standard-error form).
void SetMessagePresenter(MessagePresenter presenter);
// The standard-error form: one line "CAPTION: TEXT".
void WriteMessageLine(const QString& text, const QString& caption);

// Whether the program runs without a screen (set once at start): no window
// is shown then.
void SetHeadless(bool headless);
bool Headless();

}  // namespace norvik

#pragma once
// Windows-1252, the ERP's and the gateway's single-byte code page.

#include <QByteArray>
#include <QString>

namespace norvik {

// Characters without a Windows-1252 code become '?'. The five bytes the code
// page leaves undefined map to the control characters of the same code, so
// every byte string survives FromWin1252 followed by ToWin1252.
QByteArray ToWin1252(const QString& text);
QString FromWin1252(const QByteArray& bytes);

}  // namespace norvik

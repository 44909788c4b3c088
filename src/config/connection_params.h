#pragma once
#include <QString>

namespace norvik {

// One database's settings as read from "ZivaziVU.ini".
struct TConnectionParams {
  QString Server;
  QString Port;
  QString Database;
  QString UserName;
  QString Password;
  bool Loaded = false;  // set before reading: a failed read is never repeated
  QString VersaoFirebird;
};

// The values a Firebird connection opens with, once its before-connect logic
// has resolved them. An empty Server opens the database file embedded.
struct FbConnectionSettings {
  QString DriverID;
  QString Database;
  QString Server;
  QString Port;
  QString UserName;
  QString Password;
};

}  // namespace norvik

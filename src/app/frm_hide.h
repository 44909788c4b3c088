#pragma once
// The hidden main form: never shown. Its creation asks the ERP server's
// locator for the databases when "Parametros.ini" names a host, runs the
// first update check and enables the daily one.

#include <QTimer>
#include <QWidget>

namespace norvik {

class TdmPrinc;

class TfrmHide : public QWidget {
 public:
  explicit TfrmHide(TdmPrinc& dm);

  // BuscarServidor: section "ZPXSERVER", key "HOST" of "Parametros.ini".
  void BuscarServidor();

 private:
  TdmPrinc& dm_;
};

}  // namespace norvik

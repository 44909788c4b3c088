#pragma once
// A small file system mounted over a folder and filled up, for as long as
// the object lives: the folder of a program whose disk is full. Mounting
// needs Linux and the right to mount; Montado() is false where the machine
// doesn't allow it.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#ifdef __linux__
#include <sys/mount.h>
#endif

namespace norvik::test {

class DiscoCheio {
 public:
  explicit DiscoCheio(const QString& pasta) : pasta_(pasta) {
#ifdef __linux__
    QDir().mkpath(pasta_);
    montado_ = mount("tmpfs", pasta_.toLocal8Bit().constData(), "tmpfs", 0, "size=64k") == 0;
    if (!montado_) return;
    QFile enchimento(pasta_ + "/.enchimento");
    if (!enchimento.open(QIODevice::WriteOnly)) return;
    const QByteArray bloco(4096, 'x');
    while (enchimento.write(bloco) == bloco.size() && enchimento.flush()) {
    }
#endif
  }
  ~DiscoCheio() {
#ifdef __linux__
    if (montado_) umount2(pasta_.toLocal8Bit().constData(), MNT_DETACH);
#endif
  }
  DiscoCheio(const DiscoCheio&) = delete;
  DiscoCheio& operator=(const DiscoCheio&) = delete;

  bool Montado() const { return montado_; }

 private:
  QString pasta_;
  bool montado_ = false;
};

}  // namespace norvik::test

/*
 * Tests three platform helpers: the version text cut to major.minor.release, a named lock that one
 * holder gets at a time, and running a program to its end from the program's folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QUuid>

#include "platform/file_version.h"
#include "platform/process.h"
#include "platform/single_instance.h"
#include "support/temp_app_dir.h"

using namespace norvik;

TEST(FileVersion, KeepsMajorMinorAndRelease) {
  // A version with fewer than three parts, or with non-numeric parts, formats to empty text; parts
  // after the third are dropped.
  struct Case {
    const char *version, *text;
  } cases[] = {
      {"1.0.43.0", "1.0.43"}, {"2.5.7", "2.5.7"}, {"1.2", ""}, {"", ""}, {"a.b.c", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    EXPECT_EQ(FormatFileVersion(c.version).toStdString(), c.text);
  }
  EXPECT_FALSE(FileVersionText().isEmpty());
}

TEST(SingleInstance, ASecondHolderIsRefusedUntilTheFirstEnds) {
  // A fresh unique name keeps separate runs of the test from sharing one lock.
  const QString name = "NorvikMonitorTest-" + QUuid::createUuid().toString(QUuid::Id128);
  {
    SingleInstanceLock first(name);
    ASSERT_TRUE(first.TryLock());
    SingleInstanceLock second(name);
    EXPECT_FALSE(second.TryLock());
  }
  SingleInstanceLock again(name);
  EXPECT_TRUE(again.TryLock());
}

TEST(RunAndWait, WaitsInTheProgramsFolderAndReportsAStartFailure) {
  test::TempAppDir dir;
  dir.write("tool.sh", "#!/bin/sh\nsleep 0.2\npwd > pwd.txt\necho \"$1\" > arg.txt\n");
  QFile::setPermissions(dir.file("tool.sh"),
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  ASSERT_TRUE(RunAndWait(dir.file("tool.sh"), "\"um dois\"", ShowMode::Hidden));
  EXPECT_EQ(dir.read("pwd.txt").trimmed(), QDir(dir.path()).canonicalPath().toUtf8());
  EXPECT_EQ(dir.read("arg.txt").trimmed(), "um dois");
  EXPECT_FALSE(RunAndWait(dir.file("missing.exe"), "", ShowMode::Hidden));
}

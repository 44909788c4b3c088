# The libraries below Qt that the program's own libraries (src/) link, found
# once for the program's build and for the fuzz build (fuzz/), which compiles
# the same libraries with its sanitizers.
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)
# libzip as libzip::zip, the target of its CMake package. Debian 12's package refuses to load
# unless the zipcmp, zipmerge and ziptool programs are installed too; pkg-config until then.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
add_library(libzip::zip ALIAS PkgConfig::LIBZIP)

# The Firebird client itself, for what Qt's driver doesn't offer: cancelling a statement that
# waits on another connection's lock.
find_path(FBCLIENT_INCLUDE_DIR ibase.h PATH_SUFFIXES firebird REQUIRED)
find_library(FBCLIENT_LIBRARY NAMES fbclient fbclient_ms REQUIRED)
add_library(fbclient::fbclient UNKNOWN IMPORTED)
set_target_properties(fbclient::fbclient PROPERTIES IMPORTED_LOCATION "${FBCLIENT_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${FBCLIENT_INCLUDE_DIR}")

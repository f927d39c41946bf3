# Every library here comes from a Debian package that scripts/setup installs.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(spdlog REQUIRED)
find_package(fmt REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(PostgreSQL REQUIRED)
find_package(CLI11 CONFIG REQUIRED)
find_package(OpenSSL REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2 SDL2_ttf SDL2_image SDL2_mixer)
pkg_check_modules(RSVG REQUIRED IMPORTED_TARGET librsvg-2.0)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)

add_library(scratch_deps_backend INTERFACE)
target_link_libraries(scratch_deps_backend INTERFACE
  nlohmann_json::nlohmann_json spdlog::spdlog fmt::fmt SQLite::SQLite3 PostgreSQL::PostgreSQL
  PkgConfig::SODIUM Threads::Threads)
add_library(scratch::deps_backend ALIAS scratch_deps_backend)

add_library(scratch_deps_engine INTERFACE)
target_link_libraries(scratch_deps_engine INTERFACE
  nlohmann_json::nlohmann_json spdlog::spdlog fmt::fmt PkgConfig::SDL2 PkgConfig::RSVG PkgConfig::VORBISFILE Threads::Threads)
add_library(scratch::deps_engine ALIAS scratch_deps_engine)

# The HTTP client is cpp-httplib, whose package builds it with https support,
# so its header calls OpenSSL directly.
add_library(scratch_deps_platform INTERFACE)
target_link_libraries(scratch_deps_platform INTERFACE
  nlohmann_json::nlohmann_json PkgConfig::HTTPLIB PkgConfig::SODIUM OpenSSL::SSL OpenSSL::Crypto)
add_library(scratch::deps_platform ALIAS scratch_deps_platform)

add_library(scratch_deps_game INTERFACE)
target_link_libraries(scratch_deps_game INTERFACE nlohmann_json::nlohmann_json PkgConfig::PCRE2)
add_library(scratch::deps_game ALIAS scratch_deps_game)

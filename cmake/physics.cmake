# Physics: Bullet through pkg-config (single precision). Debian's own CMake config for Bullet
# names a library it does not ship, so it is not used.
pkg_check_modules(bullet REQUIRED IMPORTED_TARGET bullet)
target_link_libraries(engine PUBLIC PkgConfig::bullet)

# The desktop front end's libraries: OpenGL entry points through libepoxy (works under EGL and
# GLX alike) and the compiled stb implementations (TrueType fonts, PNG writing and reading).
pkg_check_modules(epoxy REQUIRED IMPORTED_TARGET epoxy)
find_path(STB_INCLUDE_DIR stb/stb_truetype.h REQUIRED)
find_library(STB_LIBRARY stb REQUIRED)
target_include_directories(engine SYSTEM PRIVATE ${STB_INCLUDE_DIR})
target_link_libraries(engine PUBLIC PkgConfig::epoxy ${STB_LIBRARY})

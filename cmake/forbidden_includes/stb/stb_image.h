// Game code reaches this library only through the engine layer in src/platform/.
#error "game code must not include <stb/stb_image.h>: use the engine layer in src/platform/"

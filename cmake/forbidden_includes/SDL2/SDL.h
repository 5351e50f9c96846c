// Game code reaches this library only through the engine layer in src/platform/.
#error "game code must not include <SDL2/SDL.h>: use the engine layer in src/platform/"

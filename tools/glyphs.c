/* glyphs: rasterise characters of a TrueType font with FreeType and print
 * them as text for tools/make_assets.py.
 *
 *   glyphs FONT.ttf PIXELS MODE CODE...
 *
 * MODE is "mono" (hinted 1-bit rendering, used for the game's bitmap fonts)
 * or "gray" (unhinted 8-bit coverage, used for lettering in the pictures).
 * Output: one line "M ascender descender height" (pixels, rounded), then for
 * each code a line "G code advance left top width rows" followed by `rows`
 * lines of `width` characters: '0'-'9','a'-'z' coverage steps for gray
 * (0 = none, 'z' = full, 36 steps) or '.'/'#' for mono.
 */
#include <ft2build.h>
#include FT_FREETYPE_H
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char steps[] = "0123456789abcdefghijklmnopqrstuvwxyz";

int main(int argc, char **argv)
{
   FT_Library lib;
   FT_Face face;
   int i, mono;

   if (argc < 4) {
      fprintf(stderr, "usage: glyphs FONT.ttf PIXELS mono|gray CODE...\n");
      return 2;
   }
   mono = strcmp(argv[3], "mono") == 0;
   if (FT_Init_FreeType(&lib) || FT_New_Face(lib, argv[1], 0, &face)) {
      fprintf(stderr, "glyphs: cannot open %s\n", argv[1]);
      return 1;
   }
   if (FT_Set_Pixel_Sizes(face, 0, atoi(argv[2]))) {
      fprintf(stderr, "glyphs: bad size %s\n", argv[2]);
      return 1;
   }
   printf("M %ld %ld %ld\n", (face->size->metrics.ascender + 32) >> 6,
          (face->size->metrics.descender - 32) / 64, (face->size->metrics.height + 32) >> 6);
   for (i = 4; i < argc; i++) {
      int code = atoi(argv[i]), x, y;
      FT_Int32 flags = mono ? (FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME)
                            : (FT_LOAD_RENDER | FT_LOAD_NO_HINTING);
      FT_GlyphSlot g;
      if (FT_Load_Char(face, code, flags)) {
         fprintf(stderr, "glyphs: no glyph for %d\n", code);
         return 1;
      }
      g = face->glyph;
      printf("G %d %ld %d %d %u %u\n", code, (g->advance.x + 32) >> 6, g->bitmap_left,
             g->bitmap_top, g->bitmap.width, g->bitmap.rows);
      for (y = 0; y < (int)g->bitmap.rows; y++) {
         const unsigned char *row = g->bitmap.buffer + y * g->bitmap.pitch;
         for (x = 0; x < (int)g->bitmap.width; x++) {
            if (g->bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
               putchar(row[x >> 3] & (0x80 >> (x & 7)) ? '#' : '.');
            else
               putchar(steps[(row[x] * 35 + 127) / 255]);
         }
         putchar('\n');
      }
   }
   FT_Done_Face(face);
   FT_Done_FreeType(lib);
   return 0;
}

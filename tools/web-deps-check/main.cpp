// Links every library of the browser build's prefix (tools/web-deps) and uses each once the
// way the app does, so a library that built but does not work under WebAssembly shows here.
// Runs under node: web-deps-check FONT_FILE. Prints one line per check; exits 1 if any fails.

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <png.h>
#include <stb_image.h>
#include <tiny_gltf.h>
#include <unicode/locid.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

// Raised by Report alone and read at the end of main, where it decides the exit code.
int failures = 0;

// Prints the detail for passing checks too, and only counts a failure instead of stopping, so one
// run shows the outcome of the later checks as well.
void Report(const std::string& name, bool ok, const std::string& detail = {}) {
  std::printf("%s %s%s%s\n", ok ? "ok  " : "FAIL", name.c_str(), detail.empty() ? "" : ": ", detail.c_str());
  if (!ok) ++failures;
}

// toUTF8String appends to its argument, hence the fresh empty string.
std::string Utf8(const icu::UnicodeString& u) {
  std::string out;
  u.toUTF8String(out);
  return out;
}

// Exercises the parts of ICU that depend on its data (casing, word breaks, language names) as well
// as character properties and bidirectional text. Expected values are UTF-8 literals, so results
// are converted back with Utf8 before comparing.
void CheckIcu() {
  struct TitleCase {
    const char* locale;
    const char* in;
    const char* want;
  };
  // Turkish dotted capital I; the word break iterator's data decides where words start.
  for (const TitleCase& c : {TitleCase{"tr", "istanbul ılık", "İstanbul Ilık"},
                             TitleCase{"en", "istanbul ılık", "Istanbul Ilık"},
                             TitleCase{"de", "straße ärger", "Straße Ärger"}}) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(c.in);
    const std::string got = Utf8(u.toTitle(nullptr, icu::Locale(c.locale)));
    Report(std::string("icu title case ") + c.locale, got == c.want, got);
  }
  // Both i letters occur here: under Turkish rules the dotted one becomes İ and the dotless one
  // becomes I.
  const std::string upper = Utf8(icu::UnicodeString::fromUTF8("diyarbakır").toUpper(icu::Locale("tr")));
  Report("icu upper case tr", upper == "DİYARBAKIR", upper);

  struct Name {
    const char* code;
    const char* want;
  };
  // Only the language part of each code is named, so the region and variant in "en_US_POSIX" must
  // not show up in "English".
  for (const Name& n : {Name{"en_US_POSIX", "English"}, Name{"de_DE", "German"}, Name{"tr", "Turkish"},
                        Name{"ja", "Japanese"}}) {
    icu::UnicodeString display;
    icu::Locale(n.code).getDisplayLanguage(icu::Locale::getEnglish(), display);
    Report(std::string("icu language name ") + n.code, Utf8(display) == n.want, Utf8(display));
  }

  // U+3000 is the ideographic space, which counts as white space although it lies outside ASCII.
  Report("icu character type", u_charType(U'ş') == U_LOWERCASE_LETTER && u_isUWhiteSpace(0x3000));

  // "ab" then two Hebrew letters: levels 0 0 0 1 1 on a left-to-right paragraph.
  const icu::UnicodeString mixed = icu::UnicodeString::fromUTF8("ab \u05D0\u05D1");
  UErrorCode status = U_ZERO_ERROR;
  // ICU calls do nothing once status holds a failure, so the calls below can run in a row and be
  // judged together at the end.
  UBiDi* bidi = ubidi_openSized(mixed.length(), 0, &status);
  // The paragraph level comes from the first strong character, here the Latin "a", giving level 0.
  // The bidi object keeps a pointer to the text rather than a copy, so the string has to outlive
  // it.
  ubidi_setPara(bidi, mixed.getBuffer(), mixed.length(), UBIDI_DEFAULT_LTR, nullptr, &status);
  const UBiDiLevel* levels = ubidi_getLevels(bidi, &status);
  // The status is tested first because the levels pointer is null after a failure. Indexes 3 and 4
  // are the Hebrew letters, after "a", "b" and the space. The array belongs to the bidi object, so
  // it is read before the close.
  const bool bidiOk = U_SUCCESS(status) && ubidi_getDirection(bidi) == UBIDI_MIXED && levels[0] == 0 &&
                      levels[3] == 1 && levels[4] == 1;
  ubidi_close(bidi);
  Report("icu bidi", bidiOk, u_errorName(status));
}

// Takes the font through FreeType, shapes a word with HarfBuzz on the same face, then renders the
// first resulting glyph. An unreadable or empty file is reported as a failed check and ends only
// this function.
void CheckFont(const char* path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<unsigned char> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (data.empty()) {
    Report("font file", false, std::string("cannot read ") + path);
    return;
  }
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // FreeType reads from the caller's bytes without copying them, so the data vector must stay
  // alive until the library is closed.
  if (FT_Init_FreeType(&library) != 0 ||
      FT_New_Memory_Face(library, data.data(), static_cast<FT_Long>(data.size()), 0, &face) != 0) {
    Report("freetype open face from memory", false);
    return;
  }
  // The size is set before the HarfBuzz font is created because that font takes its scale from the
  // face. A width of 0 means the same as the height, 32 pixels.
  FT_Set_Pixel_Sizes(face, 0, 32);
  hb_font_t* font = hb_ft_font_create_referenced(face);
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, "Vitrine", -1, 0, -1);
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(font, buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* glyphs = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
  // "Vitrine" has seven letters and should give seven glyphs. After shaping, codepoint holds a
  // glyph index rather than a character, and index 0 is the missing-glyph entry.
  bool shaped = count == 7;
  for (unsigned i = 0; shaped && i < count; ++i) shaped = glyphs[i].codepoint != 0 && positions[i].x_advance > 0;
  Report("harfbuzz shape with freetype", shaped, std::to_string(count) + " glyphs");

  const bool rendered = count > 0 && FT_Load_Glyph(face, glyphs[0].codepoint, FT_LOAD_RENDER) == 0 &&
                        face->glyph->bitmap.width > 0 && face->glyph->bitmap.rows > 0;
  Report("freetype render glyph", rendered);
  hb_buffer_destroy(buffer);
  // The HarfBuzz font holds its own reference to the face, so it is released while the FreeType
  // library still exists. Closing the library then discards the face itself.
  hb_font_destroy(font);
  FT_Done_FreeType(library);
}

// Parses one well-formed document and reads an element name, an attribute and text from it, then
// makes sure a malformed one gives no tree.
void CheckXml() {
  const std::string doc = "<catalog version=\"2\"><model name=\"Vase\">glaze</model></catalog>";
  xmlDocPtr xml = xmlReadMemory(doc.data(), static_cast<int>(doc.size()), "check.xml", nullptr, XML_PARSE_NONET);
  bool ok = xml != nullptr;
  if (ok) {
    xmlNodePtr root = xmlDocGetRootElement(xml);
    xmlChar* version = xmlGetProp(root, BAD_CAST "version");
    // The document has no white space between its tags, so the root's first child is the model
    // element and not a text node.
    xmlChar* text = xmlNodeGetContent(root->children);
    ok = std::strcmp(reinterpret_cast<const char*>(root->name), "catalog") == 0 &&
         std::strcmp(reinterpret_cast<const char*>(version), "2") == 0 &&
         std::strcmp(reinterpret_cast<const char*>(text), "glaze") == 0;
    // Both strings are copies allocated by libxml2 and are released with its own xmlFree,
    // separately from the document.
    xmlFree(version);
    xmlFree(text);
    xmlFreeDoc(xml);
  }
  Report("libxml2 parse", ok);
  const std::string broken = "<catalog><model></catalog>";
  // The model element is closed by the wrong tag. Without the recover option the parser returns
  // null, and the two extra flags keep the expected error out of the output.
  xmlDocPtr bad = xmlReadMemory(broken.data(), static_cast<int>(broken.size()), "broken.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  Report("libxml2 rejects a broken document", bad == nullptr);
  if (bad != nullptr) xmlFreeDoc(bad);
}

// A 5x3 RGBA image written with libpng into memory and read back with libpng and stb.
void CheckPng() {
  constexpr int kWidth = 5, kHeight = 3;
  std::vector<unsigned char> pixels(kWidth * kHeight * 4);
  // Values wrap at 256: byte 0 is 11, byte 6 is 233 and byte 7 is 270 - 256 = 14. Since 37 is odd,
  // all 60 bytes differ, so swapped channels or rows cannot pass unnoticed.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 37 + 11);

  std::vector<unsigned char> encoded;
  png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop writeInfo = png_create_info_struct(writer);
  // With no error handler given, libpng reports an error by jumping back here with a non-zero
  // value, so this has to come before the calls that may fail.
  if (setjmp(png_jmpbuf(writer))) {
    Report("libpng write", false);
    return;
  }
  png_set_write_fn(
      writer, &encoded,
      [](png_structp png, png_bytep data, png_size_t size) {
        auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
        out->insert(out->end(), data, data + size);
      },
      nullptr);
  png_set_IHDR(writer, writeInfo, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(writer, writeInfo);
  for (int y = 0; y < kHeight; ++y) png_write_row(writer, pixels.data() + y * kWidth * 4);
  png_write_end(writer, nullptr);
  png_destroy_write_struct(&writer, &writeInfo);

  // Read position in the encoded bytes; libpng asks for them in pieces, and each piece starts
  // where the last one ended.
  struct Source {
    const std::vector<unsigned char>* data;
    size_t at = 0;
  } source{&encoded};
  std::vector<unsigned char> decoded(pixels.size());
  png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop readInfo = png_create_info_struct(reader);
  if (setjmp(png_jmpbuf(reader))) {
    Report("libpng read", false);
    return;
  }
  png_set_read_fn(reader, &source, [](png_structp png, png_bytep data, png_size_t size) {
    auto* s = static_cast<Source*>(png_get_io_ptr(png));
    // png_error does not return but jumps to the setjmp above, so the copy below never runs past
    // the vector.
    if (s->at + size > s->data->size()) png_error(png, "read past the end");
    std::memcpy(data, s->data->data() + s->at, size);
    s->at += size;
  });
  png_read_info(reader, readInfo);
  const bool sizeOk = png_get_image_width(reader, readInfo) == kWidth && png_get_image_height(reader, readInfo) == kHeight;
  for (int y = 0; y < kHeight; ++y) png_read_row(reader, decoded.data() + y * kWidth * 4, nullptr);
  png_read_end(reader, nullptr);
  png_destroy_read_struct(&reader, &readInfo, nullptr);
  Report("libpng + zlib round trip", sizeOk && decoded == pixels, std::to_string(encoded.size()) + " bytes");

  int w = 0, h = 0, channels = 0;
  unsigned char* stb = stbi_load_from_memory(encoded.data(), static_cast<int>(encoded.size()), &w, &h, &channels, 4);
  // Sizes are compared first, so memcmp runs only when stb returned as many bytes as pixels holds.
  // Four channels were requested to match the RGBA layout.
  Report("stb decode", stb != nullptr && w == kWidth && h == kHeight &&
                           std::memcmp(stb, pixels.data(), pixels.size()) == 0);
  stbi_image_free(stb);

  // Compares the version of the linked library with that of the header compiled against.
  Report("zlib version", std::strcmp(zlibVersion(), ZLIB_VERSION) == 0, zlibVersion());
}

void CheckGltfAndMath() {
  tinygltf::TinyGLTF loader;
  tinygltf::Model model;
  std::string err, warn;
  const std::string good =
      R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"name":"Vase","translation":[1,2,3]}]})";
  // The last argument is the base directory for external files; it can be empty because this
  // document refers to none.
  const bool loaded = loader.LoadASCIIFromString(&model, &err, &warn, good.data(), static_cast<unsigned>(good.size()), "");
  Report("tinygltf load", loaded && model.nodes.size() == 1 && model.nodes[0].name == "Vase", err);

  // A damaged file must come back as an error, not abort: tinygltf catches the parser's exception.
  tinygltf::Model broken;
  const std::string bad = R"({"asset":{"version":"2.0"},"nodes":[)";
  // Emptied so that the check below sees only the message of the second load.
  err.clear();
  const bool rejected = !loader.LoadASCIIFromString(&broken, &err, &warn, bad.data(), static_cast<unsigned>(bad.size()), "");
  // Shows just the first line of the message; when there is no newline, find gives npos and substr
  // keeps it whole.
  Report("tinygltf rejects a broken file", rejected && !err.empty(), err.substr(0, err.find('\n')));

  const nlohmann::json j = nlohmann::json::parse(R"({"title":"Vase","size":[1,2]})");
  Report("nlohmann json", j.at("title") == "Vase" && j.at("size").size() == 2);
  bool threw = false;
  try {
    (void)nlohmann::json::parse("{");
  } catch (const nlohmann::json::exception&) {
    threw = true;
  }
  // This also proves that a C++ exception thrown inside the library reaches a catch block in this
  // build.
  Report("nlohmann json exception caught", threw);

  // The point has w = 1, so the translation applies to it. Such small whole numbers are exact in
  // float, which allows comparing with ==.
  const glm::vec4 moved = glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3)) * glm::vec4(0, 0, 0, 1);
  Report("glm", moved == glm::vec4(1, 2, 3, 1));
}

}  // namespace

// Exits with 2 for wrong usage, keeping that apart from 1 for failed checks.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: web-deps-check FONT_FILE\n");
    return 2;
  }
  CheckIcu();
  CheckFont(argv[1]);
  CheckXml();
  CheckPng();
  CheckGltfAndMath();
  std::printf("%s\n", failures == 0 ? "all checks passed" : (std::to_string(failures) + " checks failed").c_str());
  return failures == 0 ? 0 : 1;
}

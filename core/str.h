// Text fields and value parsers: how every line of the engine is cut into fields.
// No routine reports an error; bad or missing input has a defined result. Outputs are cut
// to the caller's buffer (the array forms deduce its size).
#pragma once
#include <cstddef>
#include <cstdint>

void str_trim(char* text);  // lower-cases A-Z, strips leading/trailing blanks (space only)

void str_field(const char* text, char* out, size_t out_size, int n, char sep, int trim);
void str_field_quoted(const char* text, char* out, size_t out_size, int n, char sep, char quote);
int32_t str_field_int(const char* text, int n, char sep);
void str_field0(const char* text, char* out, size_t out_size);
void str_field1(const char* text, char* out, size_t out_size);
void str_field2(const char* text, char* out, size_t out_size);
void str_field3(const char* text, char* out, size_t out_size);
void str_field4(const char* text, char* out, size_t out_size);

template <size_t N>
inline void str_field(const char* text, char (&out)[N], int n, char sep, int trim) {
  str_field(text, out, N, n, sep, trim);
}
template <size_t N>
inline void str_field_quoted(const char* text, char (&out)[N], int n, char sep, char quote) {
  str_field_quoted(text, out, N, n, sep, quote);
}
template <size_t N> inline void str_field0(const char* t, char (&o)[N]) { str_field0(t, o, N); }
template <size_t N> inline void str_field1(const char* t, char (&o)[N]) { str_field1(t, o, N); }
template <size_t N> inline void str_field2(const char* t, char (&o)[N]) { str_field2(t, o, N); }
template <size_t N> inline void str_field3(const char* t, char (&o)[N]) { str_field3(t, o, N); }
template <size_t N> inline void str_field4(const char* t, char (&o)[N]) { str_field4(t, o, N); }

int str_is_int(const char* text);
uint32_t str_parse_hex(char* text);  // upper-cases the text in place
int str_parse_onoff(const char* text);
int str_parse_bool(const char* text);
int str_parse_wave(const char* text);
int32_t str_atoi(const char* text);  // atoi rule; saturates beyond 32 bits
int32_t str_atoi_clamped(const char* text, int32_t lo, int32_t hi);
char str_lower_char(char c);
void str_format_option(char* out, size_t out_size, const char* key, uint8_t index, const char* options);
template <size_t N>
inline void str_format_option(char (&out)[N], const char* key, uint8_t index, const char* options) {
  str_format_option(out, N, key, index, options);
}
int str_parse_option(uint8_t* index, const char* text, const char* options);

int32_t eng_clamp(int32_t v, int32_t lo, int32_t hi);
int32_t eng_angle512(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
int32_t eng_angle1024(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void str_timestamp(char* out, size_t out_size);  // DDMMYY-HHMMSS, out at least 14 bytes
int32_t clock_time_of_day_ms();

// Copies at most out_size - 1 bytes and terminates; the engine's safe strcpy.
void str_copy(char* out, size_t out_size, const char* text);
template <size_t N> inline void str_copy(char (&out)[N], const char* t) { str_copy(out, N, t); }

// Field n of a comma-separated line, blanks trimmed at both ends, case kept (names that
// compare exactly, file names as listed).
void str_field_keep_case(const char* line, int n, char* out, size_t size);
// Next line of a text of n bytes from *pos into out (at most size - 1 characters, the rest of a
// longer line dropped), carriage returns left out, blanks and tabs trimmed, case kept.
// False at the end of the text.
bool str_next_line(const char* text, int32_t n, int32_t* pos, char* out, int32_t size);

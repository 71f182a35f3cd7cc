// Event lines as text (a line typed into a mix view): one line becomes one or more timed
// events of the record list, inserted as not yet played.
#pragma once
#include <cstdint>

// Forms of one event: "name", "name,value", "+ms,name[,value]" (after the caller's time, which
// moves there) and "hh:mm:ss.mmm,name[,value]" (absolute, the time moves there too).
// `line` is trimmed in place. With `list` the line is ';'-separated parts, ending at the first
// empty part. Lines starting with '#' or ';' and blank lines insert nothing. Result: 0 when the
// line (or a part) is "EOF", else 1.
int rec_parse_line(int32_t* time, char* line, int list);

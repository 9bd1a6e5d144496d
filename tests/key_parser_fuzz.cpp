// libFuzzer's target for the key parser: it builds bursts from the
// fuzzer's bytes and checks what must hold of any of them, aborting where
// one does not.
//   - A stream of reports and replies alone is no key.
//   - Reports and replies, then a key, hold a key; so do Escape, then
//     reports and replies.
//   - Once more than one key has come, the paste's quiet ends the burst,
//     or the longer one inside a bracketed paste, whatever comes after.
//   - Between a bracketed paste's start marker and its end marker, the
//     quiet is the brackets', whatever the paste holds; after the end
//     marker, the paste's.
//   - A control inside a CSI or SS3 sequence under way is a key.
//   - No input leaves the parser in a state it cannot leave: the string
//     terminator, ESC backslash, ends whatever is under way.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "key_parser.h"

namespace {

void feed(KeyParser &parser, const std::string &bytes)
{
	for (char c : bytes)
		parser.feed(static_cast<unsigned char>(c));
}

void check(bool holds, const char *property)
{
	if (holds)
		return;
	std::fprintf(stderr, "key_parser_fuzz: not so: %s\n", property);
	std::abort();
}

std::string number(FuzzedDataProvider &data)
{
	return std::to_string(data.ConsumeIntegralInRange(0, 9999));
}

// A mouse report, its button and coordinates plain (any byte but ESC,
// wrapped past 255) or in xterm's UTF-8 form. A plain byte that can lead a
// UTF-8 character is followed by none that can continue it, and does not
// end the report, since the two forms cannot be told apart there (the
// manual's CAVEATS).
std::string x10_report(FuzzedDataProvider &data)
{
	bool utf8 = data.ConsumeBool();
	std::string report = "\x1b[M";
	bool after_lead = false;
	for (int i = 0; i < 3; i++) {
		if (utf8) {
			unsigned value =
			    data.ConsumeIntegralInRange(32u, 2047u);
			if (value < 0x80)
				report += static_cast<char>(value);
			else
				report +=
				    {static_cast<char>(0xc0 | value >> 6),
				     static_cast<char>(0x80 | (value & 0x3f))};
			continue;
		}
		auto byte = data.ConsumeIntegral<unsigned char>();
		if (byte == 0x1b ||
		    (after_lead && byte >= 0x80 && byte <= 0xbf))
			byte = '!';
		if (i == 2 && byte >= 0xc2 && byte <= 0xdf)
			byte = '!';
		after_lead = byte >= 0xc2 && byte <= 0xdf;
		report += static_cast<char>(byte);
	}
	return report;
}

// A string's content: anything but BEL and ESC, which end it, and CAN and
// SUB, which cancel it.
std::string string_report(FuzzedDataProvider &data)
{
	constexpr const char *introducers[] = {"\x1b]", "\x1bP", "\x1b_",
	                                       "\x1b^", "\x1bX"};
	std::string report = data.PickValueInArray(introducers);
	std::size_t length = data.ConsumeIntegralInRange<std::size_t>(0, 40);
	for (std::size_t i = 0; i < length; i++) {
		auto byte = data.ConsumeIntegral<unsigned char>();
		bool ends = byte == 0x1b || byte == '\a' || byte == 0x18 ||
		            byte == 0x1a;
		report += ends ? 'x' : byte;
	}
	return report + (data.ConsumeBool() ? "\a" : "\x1b\\");
}

// What a terminal sends of its own accord, whole.
std::string report(FuzzedDataProvider &data)
{
	switch (data.ConsumeIntegralInRange(0, 8)) {
	case 0:
		return x10_report(data);
	case 1:
		return "\x1b[<" + number(data) + ";" + number(data) + ";" +
		       number(data) + (data.ConsumeBool() ? "M" : "m");
	case 2:
		return "\x1b[" + number(data) + ";" + number(data) + ";" +
		       number(data) + "M";
	case 3:
		return data.ConsumeBool() ? "\x1b[I" : "\x1b[O";
	case 4: {
		constexpr const char *kinds[] = {"?", ">", "="};
		return "\x1b[" + std::string(data.PickValueInArray(kinds)) +
		       number(data) + ";" + number(data) + "c";
	}
	case 5:
		return "\x1b[" + number(data) +
		       (data.ConsumeBool() ? "n" : ";" + number(data) + "t");
	case 6:
		return "\x1b[" + number(data) + ";" + number(data) +
		       (data.ConsumeBool() ? "$y" : "y");
	case 7:
		return "\x1b[" + number(data) + ";1;1;" + number(data) + ";" +
		       number(data) + ";1;0x";
	default:
		return string_report(data);
	}
}

// One key, as a keyboard sends it.
std::string key(FuzzedDataProvider &data)
{
	constexpr const char *sequences[] = {
	    "\x1b",     "\x1b[A",     "\x1bOP",
	    "\x1b[15~", "\x1b[[A",    "\x1b\x1b",
	    "\x1b[2@",  "\xc3\xa9",   "\xe4\xb8\xad",
	    "\xe9",     "\xa3",       "\xf0\x9f\x98\x80",
	    "\x1bO5P",  "\x1b\x1b[A", "\x1b[200~\x1b[201~"};
	if (data.ConsumeBool())
		return data.PickValueInArray(sequences);
	auto byte = data.ConsumeIntegralInRange<unsigned char>(0, 0x7f);
	std::string pressed;
	if (data.ConsumeBool() && byte != 0x1b)
		pressed += '\x1b'; // Alt
	if (byte == 0x1b ||
	    (pressed.size() == 1 &&
	     (byte == '[' || byte == 'O' || byte == 'P' || byte == ']' ||
	      byte == 'X' || byte == '^' || byte == '_')))
		byte = 'x';
	return pressed + static_cast<char>(byte);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes,
                                      std::size_t size)
{
	FuzzedDataProvider data(bytes, size);

	KeyParser reports;
	int count = data.ConsumeIntegralInRange(0, 8);
	for (int i = 0; i < count; i++)
		feed(reports, report(data));
	check(reports.holds() == Holds::no_key, "reports alone are no key");
	KeyParser then_a_key = reports;
	feed(then_a_key, key(data));
	check(then_a_key.holds() != Holds::no_key,
	      "reports then a key hold a key");
	KeyParser escape_then_reports;
	escape_then_reports.feed(0x1b);
	for (int i = 0; i < count; i++)
		feed(escape_then_reports, report(data));
	check(count == 0 || escape_then_reports.holds() == Holds::key,
	      "Escape then reports hold a key");

	// Reports, then a CSI or SS3 sequence cut by a control.
	KeyParser control_inside = reports;
	feed(control_inside, data.ConsumeBool() ? "\x1b[" : "\x1bO");
	feed(control_inside, number(data));
	auto control = data.ConsumeIntegralInRange<unsigned char>(0, 0x1f);
	control_inside.feed(control == 0x1b ? 0x7f : control);
	check(control_inside.holds() == Holds::key,
	      "a control inside a sequence is a key");

	// A paste's content, with no ~, so with no end marker in it.
	KeyParser bracketed;
	feed(bracketed, "\x1b[200~");
	std::string pasted = data.ConsumeRandomLengthString(64);
	for (char c : pasted) {
		bracketed.feed(c == '~' ? 'x' : static_cast<unsigned char>(c));
		check(bracketed.quiet() == Quiet::in_brackets,
		      "inside brackets, their quiet");
	}
	feed(bracketed, "\x1b[201~");
	check(bracketed.quiet() == Quiet::after_a_paste &&
	          bracketed.holds() == Holds::key,
	      "after the end marker, the paste's quiet");

	KeyParser anything;
	std::string arbitrary =
	    data.ConsumeRandomLengthString(data.remaining_bytes() / 2);
	feed(anything, arbitrary);
	KeyParser ended = anything;
	feed(ended, "\x1b\\");
	check(!ended.mid_sequence(), "the string terminator ends anything");

	feed(ended, "xy");
	for (unsigned char c : data.ConsumeRemainingBytesAsString()) {
		ended.feed(c);
		check(ended.quiet() == Quiet::after_a_paste ||
		          ended.quiet() == Quiet::in_brackets,
		      "after two keys, the paste's quiet or the brackets'");
	}
	return 0;
}

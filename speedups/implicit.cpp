/*
 * Decides which YAML 1.1 implicit type a plain scalar's bytes resolve to, and maps scalar kinds to
 * their interned tags and back. resolve_plain picks matchers by the value's first byte. Each
 * matcher scans the value with a cursor that small helpers (skip, digits, sexagesimal_groups,
 * exponent_to_end) move forward, always checking `end` before reading a byte. scalar_tag indexes
 * the tag table by the ScalarKind value, so the table's rows must follow the enum's order.
 */
#include "implicit.hpp"

#include <cstring>

#include "../module/names.hpp"

namespace ymod {
namespace {

inline bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }
inline bool is_digit_or_underscore(char c) noexcept { return is_digit(c) || c == '_'; }
inline bool is_blank(char c) noexcept { return c == ' ' || c == '\t'; }

// Whether the `length` bytes at `text` are one of the words.
template <size_t N>
inline bool one_of(const char* text, size_t length, const char* const (&words)[N]) noexcept {
    for (const char* word : words) {
        // The length is compared before memcmp runs, so no byte past either string is read, and
        // only a whole word matches: "yesterday" already fails on its length.
        if (std::strlen(word) == length && std::memcmp(text, word, length) == 0) return true;
    }
    return false;
}

// Moves `p` over every byte for which `accept` holds; the count moved.
template <class Accept>
inline size_t skip(const char*& p, const char* end, Accept accept) noexcept {
    const char* start = p;
    while (p < end && accept(*p)) ++p;
    return static_cast<size_t>(p - start);
}

// Moves `p` over every byte for which `accept` holds; true when at least
// one of them was not an underscore (number forms need a digit).
template <class Accept>
inline bool skip_with_digit(const char*& p, const char* end, Accept accept) noexcept {
    // Only digits and underscores are ever accepted here, so any byte that is not an underscore is
    // a digit: "0b__" gives false, "0b_1" gives true.
    bool digit = false;
    while (p < end && accept(*p)) digit |= *p++ != '_';
    return digit;
}

// Exactly `count` digits at `p`, moved over.
inline bool digits(const char*& p, const char* end, size_t count) noexcept {
    // The bytes left are counted before any is read, and p moves only on success, so a failed call
    // leaves the cursor where it was.
    if (static_cast<size_t>(end - p) < count) return false;
    for (size_t i = 0; i < count; ++i) {
        if (!is_digit(p[i])) return false;
    }
    p += count;
    return true;
}

// One or two digits at `p`, moved over; how many (0: none).
inline size_t one_or_two_digits(const char*& p, const char* end) noexcept {
    // Reads two digits when it can, so "123" as a month stops at '3', and the caller's check for
    // '-' or ':' then fails.
    if (p == end || !is_digit(*p)) return 0;
    ++p;
    if (p < end && is_digit(*p)) {
        ++p;
        return 2;
    }
    return 1;
}

// The base 60 tail (:[0-5]?[0-9])+ at `p`, moved over. Each group takes
// two digits when it can: the one-digit reading would leave a digit where
// only ':', '.' or the end may follow, so it never matches where the
// two-digit one fails.
inline bool sexagesimal_groups(const char*& p, const char* end) noexcept {
    bool any = false;
    while (p < end && *p == ':') {
        ++p;
        if (p == end || !is_digit(*p)) return false;
        // Example "1:75": '7' is above '5', so one digit is taken and p stops on '5', which the
        // caller rejects; "1:59" takes both digits.
        p += (*p <= '5' && p + 1 < end && is_digit(p[1])) ? 2 : 1;
        any = true;
    }
    return any;
}

// An optional exponent [eE][-+][0-9]+ running to the end.
inline bool exponent_to_end(const char* p, const char* end) noexcept {
    // The exponent must carry a sign: "1.0e+3" passes, and "1.0e3" fails at '3'.
    if (p == end) return true;
    if (*p != 'e' && *p != 'E') return false;
    ++p;
    if (p == end || (*p != '-' && *p != '+')) return false;
    ++p;
    return skip(p, end, is_digit) > 0 && p == end;
}

}  // namespace

bool match_bool(const char* text, size_t length) noexcept {
    static const char* const words[] = {"yes",   "Yes",   "YES",   "no",   "No",   "NO",
                                        "true",  "True",  "TRUE",  "false", "False", "FALSE",
                                        "on",    "On",    "ON",    "off",  "Off",  "OFF"};
    // A length outside 2..5, such as "y", skips the word scan entirely.
    return length >= 2 && length <= 5 && one_of(text, length, words);
}

bool match_float(const char* text, size_t length) noexcept {
    const char* p = text;
    const char* const end = text + length;
    if (p == end) return false;
    const bool sign = *p == '-' || *p == '+';
    if (sign) ++p;
    if (p == end) return false;
    if (*p == '.') {
        ++p;
        static const char* const infinities[] = {"inf", "Inf", "INF"};
        static const char* const nans[] = {"nan", "NaN", "NAN"};
        // rest runs to the end of the value, so ".inff" is not an infinity.
        const size_t rest = static_cast<size_t>(end - p);
        if (one_of(p, rest, infinities)) return true;
        // Neither a not-a-number nor a number without its integer part
        // takes a sign.
        if (sign) return false;
        if (one_of(p, rest, nans)) return true;
        // ".5" and "._5e-1" pass; "._" fails because it has no digit.
        return skip_with_digit(p, end, is_digit_or_underscore) && exponent_to_end(p, end);
    }
    if (!is_digit(*p)) return false;
    skip(p, end, is_digit_or_underscore);
    // A run of digits with nothing after it is not a float: "123" returns false here and later
    // resolves as an int.
    if (p == end) return false;
    if (*p == '.') {
        ++p;
        skip(p, end, is_digit_or_underscore);
        return exponent_to_end(p, end);
    }
    // A base 60 float needs its groups and then a '.': "190:20:30.15" passes, while "190:20:30"
    // fails here and is matched by match_int instead.
    if (*p != ':' || !sexagesimal_groups(p, end) || p == end || *p != '.') return false;
    ++p;
    skip(p, end, is_digit_or_underscore);
    return p == end;
}

bool match_int(const char* text, size_t length) noexcept {
    const char* p = text;
    const char* const end = text + length;
    if (p < end && (*p == '-' || *p == '+')) ++p;
    if (p == end) return false;
    // After a leading '0' comes binary, hex, octal, or nothing. Base 60 and decimal forms never
    // start with '0', so "09" fails at '9'.
    if (*p == '0') {
        ++p;
        if (p == end) return true;
        if (*p == 'b') {
            ++p;
            return skip_with_digit(p, end, [](char c) { return c == '0' || c == '1' || c == '_'; }) &&
                   p == end;
        }
        if (*p == 'x') {
            ++p;
            auto hex = [](char c) {
                return is_digit_or_underscore(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
            };
            return skip_with_digit(p, end, hex) && p == end;
        }
        skip(p, end, [](char c) { return (c >= '0' && c <= '7') || c == '_'; });
        return p == end;
    }
    // Decimal [1-9][0-9_]*, optionally followed by base 60 groups: "1_000" and "3:25:45" pass, and
    // "12:" fails because a group needs a digit.
    if (*p < '1' || *p > '9') return false;
    skip(p, end, is_digit_or_underscore);
    if (p == end) return true;
    return *p == ':' && sexagesimal_groups(p, end) && p == end;
}

bool match_merge(const char* text, size_t length) noexcept {
    return length == 2 && text[0] == '<' && text[1] == '<';
}

bool match_null(const char* text, size_t length) noexcept {
    static const char* const words[] = {"~", "null", "Null", "NULL"};
    return length == 0 || one_of(text, length, words);
}

bool match_timestamp(const char* text, size_t length) noexcept {
    const char* p = text;
    const char* const end = text + length;
    // *p++ is reached only after p == end is ruled out; the year must be exactly four digits.
    if (!digits(p, end, 4) || p == end || *p++ != '-') return false;
    const size_t month = one_or_two_digits(p, end);
    if (month == 0 || p == end || *p++ != '-') return false;
    const size_t day = one_or_two_digits(p, end);
    if (day == 0) return false;
    // A date alone has two-digit month and day.
    if (p == end) return month == 2 && day == 2;
    if (*p == 'T' || *p == 't') {
        ++p;
    } else if (skip(p, end, is_blank) == 0) {
        return false;
    }
    if (one_or_two_digits(p, end) == 0) return false;
    // Minutes and seconds are exactly two digits each, after an hour of one or two digits.
    if (p == end || *p++ != ':' || !digits(p, end, 2)) return false;
    if (p == end || *p++ != ':' || !digits(p, end, 2)) return false;
    if (p < end && *p == '.') {
        ++p;
        skip(p, end, is_digit);
    }
    if (p == end) return true;
    // Blanks may come before the zone but may not end the value, so a time followed by a blank
    // fails.
    skip(p, end, is_blank);
    if (p == end) return false;
    // 'Z' must be the last byte.
    if (*p == 'Z') return p + 1 == end;
    if (*p != '-' && *p != '+') return false;
    ++p;
    if (one_or_two_digits(p, end) == 0) return false;
    // The offset is an hour alone ("-5") or an hour with ":MM" ("-05:00").
    if (p == end) return true;
    return *p++ == ':' && digits(p, end, 2) && p == end;
}

bool match_value(const char* text, size_t length) noexcept { return length == 1 && text[0] == '='; }

ScalarKind resolve_plain(const char* text, size_t length) noexcept {
    // Rows are tried only under the first characters their forms can start
    // with, in the table's order.
    if (length == 0) return ScalarKind::null;
    // Example "no": 'n' tries bool first, so it is bool_; "null" fails bool and matches null. A
    // digit tries float, then int, then timestamp, so "2001-12-14" fails the first two and
    // resolves as a timestamp.
    switch (text[0]) {
    case 'y': case 'Y': case 't': case 'T': case 'f': case 'F': case 'o': case 'O':
        return match_bool(text, length) ? ScalarKind::bool_ : ScalarKind::str;
    case 'n': case 'N':
        if (match_bool(text, length)) return ScalarKind::bool_;
        return match_null(text, length) ? ScalarKind::null : ScalarKind::str;
    case '-': case '+':
        if (match_float(text, length)) return ScalarKind::float_;
        return match_int(text, length) ? ScalarKind::int_ : ScalarKind::str;
    case '.':
        return match_float(text, length) ? ScalarKind::float_ : ScalarKind::str;
    case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
        if (match_float(text, length)) return ScalarKind::float_;
        if (match_int(text, length)) return ScalarKind::int_;
        return match_timestamp(text, length) ? ScalarKind::timestamp : ScalarKind::str;
    case '<':
        return match_merge(text, length) ? ScalarKind::merge : ScalarKind::str;
    case '~':
        return match_null(text, length) ? ScalarKind::null : ScalarKind::str;
    case '=':
        return match_value(text, length) ? ScalarKind::value : ScalarKind::str;
    default:
        return ScalarKind::str;
    }
}

namespace {

struct TagRow {
    ScalarKind kind;
    PyObject* const* tag;
};

// scalar_tag indexes this array by the ScalarKind value, so row i must hold kind i: the rows
// follow the enum's order, with binary last.
const TagRow tag_rows[] = {
    {ScalarKind::str, &names.tag_str},         {ScalarKind::bool_, &names.tag_bool},
    {ScalarKind::float_, &names.tag_float},    {ScalarKind::int_, &names.tag_int},
    {ScalarKind::merge, &names.tag_merge},     {ScalarKind::null, &names.tag_null},
    {ScalarKind::timestamp, &names.tag_timestamp}, {ScalarKind::value, &names.tag_value},
    {ScalarKind::binary, &names.tag_binary},
};

}  // namespace

// Precondition: kind must be one of the nine enum values, because the index is not checked against
// the table.
PyObject* scalar_tag(ScalarKind kind) noexcept { return *tag_rows[static_cast<int>(kind)].tag; }

bool kind_of_tag(PyObject* tag, ScalarKind* kind) noexcept {
    // A pointer match comes first, which an interned tag meets without any text comparison.
    for (const TagRow& row : tag_rows) {
        if (*row.tag == tag) {
            *kind = row.kind;
            return true;
        }
    }
    // Only a str is compared by value; any other object that is not one of the interned tags
    // answers false.
    if (!PyUnicode_Check(tag)) return false;
    for (const TagRow& row : tag_rows) {
        if (PyUnicode_Compare(tag, *row.tag) == 0) {
            *kind = row.kind;
            return true;
        }
    }
    return false;
}

}  // namespace ymod

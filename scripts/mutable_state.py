"""Finds mutable state at namespace scope in C++ sources: variables at namespace scope that
are neither const nor constexpr, static data members that are not, `static` variables in
functions that are not, and thread_locals. A light scan of the text rather than a parse: it
knows comments, literals, preprocessor lines, namespaces, extern "C" blocks, classes,
enums, function bodies, lambdas and initialisers, which is what this code base writes.

clang-tidy's cppcoreguidelines-avoid-non-const-global-variables sees only the namespace-scope
part (not function statics nor static data members), and its exceptions would be NOLINT
comments spread over the sources; this scan covers all four kinds, and its one list of
exceptions is in check-layers.py."""

import re

IDENT = re.compile(r"[A-Za-z_]\w*")
KEYWORDS_NOT_VARIABLES = ("using", "typedef", "friend", "static_assert", "namespace", "extern",
                          "class", "struct", "union", "enum", "concept", "return", "template")
SPECIFIERS = re.compile(r"\b(static|inline|extern|thread_local|volatile|mutable)\b")
BUILTIN_TYPES = {"void", "bool", "char", "int", "short", "long", "unsigned", "signed", "float",
                 "double", "auto", "size_t", "std::size_t"}
ACCESS = re.compile(r"^\s*(public|private|protected|signals|slots|Q_SLOTS|Q_SIGNALS)\s*:(?!:)")


def strip_code(text):
    """Comments, string and character literals and preprocessor lines blanked out, with the
    line breaks kept so that positions keep their line numbers."""
    out = []
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c in " \t":
            out.append(c)
            i += 1
            continue
        if line_start and c == "#":
            # A preprocessor line, with its continuations.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append("\n")
                    i += 2
                    continue
                i += 1
            continue
        line_start = False
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
            continue
        raw = re.match(r'(?:u8|u|U|L)?R"([^(\s]*)\(', text[i:i + 40])
        if raw and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            close = text.find(")" + raw.group(1) + '"', i + raw.end())
            close = n if close < 0 else close + len(raw.group(1)) + 2
            out.append('""' + re.sub(r"[^\n]", "", text[i:close]))
            i = close
            continue
        if c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():
                out.append(" ")  # a digit separator: 1'000
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
            continue
        if c == "\n":
            line_start = True
        out.append(c)
        i += 1
    return "".join(out)


def matching(text, i, open_char, close_char):
    """The index just past the bracket that closes the one at i."""
    depth = 0
    for j in range(i, len(text)):
        if text[j] == open_char:
            depth += 1
        elif text[j] == close_char:
            depth -= 1
            if depth == 0:
                return j + 1
    return len(text)


def without_angles(text):
    """Template arguments removed, so that a const inside them does not count."""
    previous = None
    while previous != text:
        previous = text
        text = re.sub(r"<[^<>;{}()]*>", " ", text)
    return text


def top_level_equals(text):
    depth = 0
    for k, c in enumerate(text):
        if c in "([{<":
            depth += 1
        elif c in ")]}>" and depth > 0:
            depth -= 1
        elif (c == "=" and depth == 0 and text[k + 1:k + 2] != "=" and
              (k == 0 or text[k - 1] not in "=!<>+-*/%&|^")):
            return k
    return -1


def looks_like_parameters(inside):
    inside = inside.strip()
    if inside in ("", "void") or inside.startswith("..."):
        return True
    for item in split_top_level(inside):
        item = re.sub(r"=.*", "", item, flags=re.S).strip()
        words = IDENT.findall(without_angles(item))
        if not item or item[0] in "&*!-~+0123456789[" or not words:
            return False
        if len(words) >= 2 or item.endswith(("*", "&")) or "<" in item or "::" in item:
            continue
        if words[0] in BUILTIN_TYPES or words[0][0].isupper():
            continue  # an unnamed parameter: a built-in type or a class name
        return False
    return True


def split_top_level(text):
    items, depth, start = [], 0, 0
    for k, c in enumerate(text):
        if c in "([{<":
            depth += 1
        elif c in ")]}>" and depth > 0:
            depth -= 1
        elif c == "," and depth == 0:
            items.append(text[start:k])
            start = k + 1
    items.append(text[start:])
    return items


def mutable_variable(statement):
    """The name a declaration makes mutable state of, or None: a function, a type, a
    constant, or no declaration at all."""
    text = ACCESS.sub("", statement).strip()
    text = re.sub(r"\[\[.*?\]\]", " ", text).strip()
    while ACCESS.match(text):
        text = ACCESS.sub("", text).strip()
    if not text or not IDENT.match(text):
        return None
    first = IDENT.match(text).group()
    if first in KEYWORDS_NOT_VARIABLES:
        if first != "extern" or text.startswith("extern"):  # extern: declared, defined elsewhere
            return None
    equals = top_level_equals(text)
    if equals >= 0 and text[equals + 1:].strip() in ("default", "delete", "0") and \
            text[:equals].rstrip().endswith((")", "const", "noexcept", "override")):
        return None  # a special member or a pure virtual function
    head = text if equals < 0 else text[:equals]
    brace = head.find("{")
    if brace >= 0:
        head = head[:brace]
    if equals < 0:
        paren = head.find("(")
        if paren >= 0:
            before = head[:paren].rstrip()
            if re.search(r"\boperator\b", before) or before.endswith((")", ">")):
                return None
            inside = head[paren + 1:matching(head, paren, "(", ")") - 1]
            if looks_like_parameters(inside) or "(" in inside:
                return None  # a function declaration
            head = before
    if equals >= 0 and text[equals + 1:].lstrip().startswith("["):
        return None  # a lambda: no state of its own
    bare = without_angles(head)
    words = IDENT.findall(SPECIFIERS.sub(" ", bare))
    if len(words) < 2 and not re.search(r"\bthread_local\b|\bstatic\b", head):
        return None  # an expression or a macro, not a declaration
    if not words:
        return None
    if re.search(r"\bconstexpr\b", bare):
        return None
    pointer = bare.rfind("*")
    qualified = bare[pointer + 1:] if pointer >= 0 else bare
    if re.search(r"\bconst\b", qualified):
        return None
    if "&" in bare:
        return None  # a reference names state that lives elsewhere
    name = re.sub(r"\[[^\]]*\]", "", bare).strip()
    names = IDENT.findall(name)
    return names[-1] if names else None


def scan(text):
    """(line, name, where) for every piece of mutable state in a C++ source's text."""
    code = strip_code(text)
    found = []

    def line_of(position):
        return code.count("\n", 0, position) + 1

    def statics_in_function(start, end):
        body = code[start:end]
        for match in re.finditer(r"(?:^|(?<=[;{}]))\s*((?:static|thread_local)\b[^;{}]*(?:\{[^;]*\})?[^;{}]*);",
                                 body):
            name = mutable_variable(match.group(1))
            if name is not None:
                where = "thread_local" if "thread_local" in match.group(1) else "static in a function"
                found.append((line_of(start + match.start(1)), name, where))

    def walk(start, end, scope):
        statement_start = start
        i = start
        while i < end:
            c = code[i]
            if c == ";":
                statement = code[statement_start:i]
                check(statement, statement_start, scope)
                statement_start = i + 1
                i += 1
                continue
            if c == "}":
                statement_start = i + 1
                i += 1
                continue
            if c == "(":
                i = matching(code, i, "(", ")")
                continue
            if c != "{":
                i += 1
                continue
            head = ACCESS.sub("", code[statement_start:i]).strip()
            close = matching(code, i, "{", "}")
            plain = without_angles(head)
            if re.match(r"^(inline\s+)?namespace\b", head) or re.match(r'^extern\s*""$', head):
                walk(i + 1, close - 1, "namespace")
                statement_start = close
            elif (re.match(r"^(template\b.*?\b)?(class|struct|union|enum)\b", plain, re.S) and
                  top_level_equals(head) < 0 and "(" not in plain.split(":")[0]):
                walk(i + 1, close - 1, "class")
                statement_start = close  # `struct X {...} x;` is not looked at
            elif (top_level_equals(head) >= 0 or (head and head[-1] not in ")" and
                  "(" not in head and not re.search(r"\b(try|else|do|mutable|noexcept|const|override|final)$", head)) or
                  (re.search(r"\)\s*(noexcept\s*)?:(?!:)", head) and re.search(r"\w$", head))):
                pass  # an initialiser: part of the statement, which goes on to its ';'
            else:
                statics_in_function(i + 1, close - 1)
                statement_start = close
            i = close

    def check(statement, position, scope):
        if scope == "class":
            at = re.search(r"(?:^|(?<=\W))(static|thread_local)\b", ACCESS.sub("", statement.strip()))
            if at is None:
                return
            statement = ACCESS.sub("", statement.strip())[at.start():]
            where = "static member"
        else:
            where = "namespace scope"
        name = mutable_variable(statement)
        if name is not None:
            offset = len(statement) - len(statement.lstrip())
            if "thread_local" in statement:
                where = "thread_local"
            found.append((line_of(position + offset), name, where))

    walk(0, len(code), "namespace")
    return found

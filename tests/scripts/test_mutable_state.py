"""The scan behind check-layers.py's rule against mutable state at namespace scope: each
kind of mutable state is found, with its name, and the declarations that only look like
state (constants, functions, types, lambdas, initialisers, text in comments and strings)
are let be."""

import sys
from pathlib import Path

import pytest

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "scripts"))
from mutable_state import scan  # noqa: E402

FOUND = [
    ("int counter = 0;", "counter", "namespace scope"),
    ("namespace { std::vector<int> seen; }", "seen", "namespace scope"),
    ("namespace a::b { Foo bar(1, 2); }", "bar", "namespace scope"),
    ("Foo bar(&other);", "bar", "namespace scope"),
    ("static bool stop;", "stop", "namespace scope"),
    ('const char* name = "x";', "name", "namespace scope"),
    ('std::array<const char*, 2> names = {"a", "b"};', "names", "namespace scope"),
    ("int table[4] = {1, 2, 3, 4};", "table", "namespace scope"),
    ("std::atomic<bool> interrupted{false};", "interrupted", "namespace scope"),
    ("constinit int hits = 0;", "hits", "namespace scope"),
    ("inline std::mutex lock;", "lock", "namespace scope"),
    ("auto f = [] { return 1; };\nint later;", "later", "namespace scope"),
    ("thread_local int depth = 0;", "depth", "thread_local"),
    ("void f() { static int calls = 0; ++calls; }", "calls", "static in a function"),
    ("int f() { static std::string last; return 1; }", "last", "static in a function"),
    ("void g() { auto h = [] { static int k; }; }", "k", "static in a function"),
    ("void g() { thread_local int scratch; }", "scratch", "thread_local"),
    ("struct S { static int count; };", "count", "static member"),
    ("class S {\n  public:\n    static inline S* current = nullptr;\n};", "current", "static member"),
]

LET_BE = [
    "const int limit = 4;",
    "constexpr int k = 1;",
    "constinit const int m = 2;",
    "static constexpr std::size_t kMax = 8;",
    'const char* const name = "x";',
    "const std::array<float, 9> kNoMask{};",
    "static const auto page = [] { return 4096; }();",
    "template <typename T> constexpr bool isSmall = sizeof(T) < 4;",
    "int f(int x);",
    "void g();",
    "Foo make(const Bar& bar, int);",
    "template <typename T> T twice(T t) { return t + t; }",
    "int main(int argc, char** argv) { static_cast<void>(argc); return 0; }",
    "Foo::~Foo() = default;",
    "Foo::Foo(int a) : a_{a}, b_(2) { int local = 0; }",
    "void h() { int local = 1; const static int k = 2; }",
    "void f() { for (int i = 0; i < 3; ++i) { } }",
    "auto lambda = [](int x) { return x; };",
    "PYBIND11_MODULE(greylab, m) { m.def(\"f\", &f); }",
    "using Row = int;",
    "typedef int Cell;",
    "namespace alias = std::chrono;",
    "static_assert(sizeof(int) == 4);",
    "class Foo;",
    "struct Bar { int x = 0; static int get(); };",
    "struct alignas(64) Padded { int x; };",
    "class C { public: C& operator=(const C&) = delete; virtual void f() = 0; "
    "static C& instance(); };",
    "enum class Kind { A, B };",
    "enum E : int { X = 1, Y };",
    'extern "C" { int c_function(int); }',
    "extern Foo shared;",
    'std::string text() { return "static int nope;"; }  // static int comment;',
    "/* int counter = 0; */",
    'const char* const raw = R"(int x = 0;)";',
    "#define STATE static int y;\n",
]


@pytest.mark.parametrize("code, name, where", FOUND)
def test_mutable_state_is_found(code, name, where):
    assert [(found, kind) for _, found, kind in scan(code)] == [(name, where)]


@pytest.mark.parametrize("code", LET_BE)
def test_what_only_looks_like_state_is_let_be(code):
    assert scan(code) == []


def test_a_finding_names_its_line():
    code = "namespace greylab {\n\nconst int a = 1;\n\nint b;\n}\n"
    assert [line for line, _, _ in scan(code)] == [5]

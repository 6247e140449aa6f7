#!/usr/bin/env python3
"""Reads the ITU-T ASN.1 modules of H.225.0, H.235, H.245 and H.460.9 and writes the type tables
that the aligned-PER decoder of platform/asn1 walks, plus one header of named constants per module
through which the analyzers reach components and alternatives.

Usage: asn1gen.py --out DIR MODULE.asn...

Only what PER needs is kept: kinds, PER-visible constraints (value range, SIZE, permitted
alphabet, extension markers), component and alternative order, OPTIONAL/DEFAULT. Everything else
(tags are automatic in these modules, table constraints, WITH COMPONENTS, CONSTRAINED BY) has no
effect on the aligned-PER encoding and is parsed over.
"""

import argparse
import os
import re
import sys

# Decoding entry points: (world module, PDU number, ASN.1 module, type).
PDUS = [
    ("H225", 8, "H323-MESSAGES", "H323-UserInformation"),
    ("H225", 10, "H323-MESSAGES", "RasMessage"),
    ("H245", 1, "MULTIMEDIA-SYSTEM-CONTROL", "MultimediaSystemControlMessage"),
    ("H245", 2, "MULTIMEDIA-SYSTEM-CONTROL", "OpenLogicalChannel"),
    ("H4609", 1, "QOS-MONITORING-REPORT", "QosMonitoringReportData"),
    ("H4609", 2, "QOS-MONITORING-EXTENDED-VOIP-REPORT", "ExtendedRTPMetrics"),
]

# Components whose OCTET STRING is an IPv4 address that the printer hands to the print hook.
IPV4_HOOKS = [
    ("H323-MESSAGES", "TransportAddress", ["ipAddress", "ip"]),
    ("MULTIMEDIA-SYSTEM-CONTROL", "UnicastAddress", ["iPAddress", "network"]),
    ("MULTIMEDIA-SYSTEM-CONTROL", "MulticastAddress", ["iPAddress", "network"]),
]

# Short names of the modules: C++ namespace, header and table names.
MODULE_SHORT = {
    "H235-SECURITY-MESSAGES": "h235",
    "H323-MESSAGES": "h225",
    "MULTIMEDIA-SYSTEM-CONTROL": "h245",
    "QOS-MONITORING-REPORT": "h4609",
    "QOS-MONITORING-EXTENDED-VOIP-REPORT": "h4609ext",
}

CPP_KEYWORDS = set(
    "alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t "
    "char32_t class compl concept const consteval constexpr constinit const_cast continue co_await "
    "co_return co_yield decltype default delete do double dynamic_cast else enum explicit export "
    "extern false float for friend goto if inline int long mutable namespace new noexcept not not_eq "
    "nullptr operator or or_eq private protected public register reinterpret_cast requires return "
    "short signed sizeof static static_assert static_cast struct switch template this thread_local "
    "throw true try typedef typeid typename union unsigned using virtual void volatile wchar_t while "
    "xor xor_eq kType".split())

STRING_TYPES = {
    # name: (known multiplier, full alphabet or None for a contiguous range, bits unaligned)
    "IA5String": "".join(chr(c) for c in range(128)),
    "VisibleString": "".join(chr(c) for c in range(32, 127)),
    "PrintableString": " '()+,-./0123456789:=?ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz",
    "NumericString": " 0123456789",
}
UNKNOWN_MULTIPLIER_STRINGS = {"GeneralString", "UTF8String", "TeletexString", "T61String",
                              "GraphicString", "VideotexString", "ObjectDescriptor"}


class GenError(Exception):
    pass


# ---------------------------------------------------------------------------------------------
# Lexer

TOKEN_RE = re.compile(r"""
    (?P<ws>\s+)
  | (?P<assign>::=)
  | (?P<ellipsis>\.\.\.)
  | (?P<range>\.\.)
  | (?P<lgroup>\[\[)
  | (?P<rgroup>\]\])
  | (?P<field>&[A-Za-z][A-Za-z0-9-]*)
  | (?P<ident>[A-Za-z][A-Za-z0-9]*(?:-[A-Za-z0-9]+)*)
  | (?P<number>[0-9]+)
  | (?P<cstring>"(?:[^"]|"")*")
  | (?P<bhstring>'[^']*'[BH])
  | (?P<punct>[{}()\[\],;|!@.:<>^*-])
""", re.VERBOSE)


def strip_comments(text):
    out = []
    i = 0
    n = len(text)
    while i < n:
        if text.startswith("/*", i):
            depth = 0
            while i < n:
                if text.startswith("/*", i):
                    depth += 1
                    i += 2
                elif text.startswith("*/", i):
                    depth -= 1
                    i += 2
                    if depth == 0:
                        break
                else:
                    i += 1
            out.append(" ")
            continue
        if text.startswith("--", i):
            i += 2
            while i < n and text[i] != "\n" and not text.startswith("--", i):
                i += 1
            if text.startswith("--", i):
                i += 2
            out.append(" ")
            continue
        if text[i] == '"':
            j = i + 1
            while j < n:
                if text[j] == '"':
                    if j + 1 < n and text[j + 1] == '"':
                        j += 2
                        continue
                    break
                j += 1
            out.append(text[i:j + 1])
            i = j + 1
            continue
        out.append(text[i])
        i += 1
    return "".join(out)


def tokenize(text, path):
    text = strip_comments(text)
    tokens = []
    pos = 0
    while pos < len(text):
        m = TOKEN_RE.match(text, pos)
        if not m:
            raise GenError("%s: cannot read %r" % (path, text[pos:pos + 20]))
        pos = m.end()
        if m.lastgroup != "ws":
            tokens.append(m.group())
    return tokens


# ---------------------------------------------------------------------------------------------
# Syntax tree

class Constraint:
    def __init__(self):
        self.lb = None  # value range
        self.ub = None
        self.ext = False
        self.size_lb = None
        self.size_ub = None
        self.size_ext = False
        self.alphabet = None

    def merge(self, other):
        for name in ("lb", "ub", "size_lb", "size_ub", "alphabet"):
            if getattr(other, name) is not None:
                setattr(self, name, getattr(other, name))
        self.ext = self.ext or other.ext
        self.size_ext = self.size_ext or other.size_ext


class Node:
    """kind: BOOLEAN NULL INTEGER ENUMERATED BITSTRING OCTETSTRING OID STRING SEQUENCE SET
    SEQUENCEOF CHOICE OPEN REF"""

    def __init__(self, kind, **fields):
        self.kind = kind
        self.constraint = Constraint()
        self.name = None  # for REF and STRING
        self.params = []  # actual parameters of a REF
        self.root = []  # SEQUENCE/CHOICE: (name, Node, optional); ENUMERATED: (name, value)
        self.ext = []
        self.extensible = False
        self.element = None
        self.module = None
        self.__dict__.update(fields)


class Assignment:
    def __init__(self, name, node, params=None):
        self.name = name
        self.node = node
        self.params = params or []


class Module:
    def __init__(self, name):
        self.name = name
        self.types = {}
        self.values = {}  # name -> (type node, value tokens)
        self.imports = {}  # symbol -> module name
        self.order = []


class Parser:
    def __init__(self, tokens, path):
        self.t = tokens
        self.i = 0
        self.path = path
        self.module = None

    def peek(self, k=0):
        j = self.i + k
        return self.t[j] if j < len(self.t) else None

    def next(self):
        tok = self.peek()
        if tok is None:
            raise GenError("%s: unexpected end" % self.path)
        self.i += 1
        return tok

    def expect(self, value):
        tok = self.next()
        if tok != value:
            raise GenError("%s: expected %r, found %r near token %d (%s)" %
                           (self.path, value, tok, self.i, " ".join(self.t[self.i - 8:self.i + 4])))
        return tok

    def accept(self, value):
        if self.peek() == value:
            self.i += 1
            return True
        return False

    def skip_balanced(self, open_tok, close_tok):
        self.expect(open_tok)
        depth = 1
        while depth:
            tok = self.next()
            if tok == open_tok:
                depth += 1
            elif tok == close_tok:
                depth -= 1

    # Module level ---------------------------------------------------------------------------

    def parse_module(self):
        mod = Module(self.next())
        self.module = mod
        if self.peek() == "{":
            self.skip_balanced("{", "}")
        self.expect("DEFINITIONS")
        while self.next() != "::=":
            pass
        self.expect("BEGIN")
        if self.accept("EXPORTS"):
            while self.next() != ";":
                pass
        if self.accept("IMPORTS"):
            self.parse_imports(mod)
        while self.peek() != "END":
            self.parse_assignment(mod)
        self.expect("END")
        return mod

    def parse_imports(self, mod):
        symbols = []
        while True:
            tok = self.next()
            if tok == ";":
                return
            if tok == ",":
                continue
            if tok == "FROM":
                source = self.next()
                for s in symbols:
                    mod.imports[s] = source
                symbols = []
                if self.peek() == "{":
                    self.skip_balanced("{", "}")
                continue
            if self.peek() == "{" and self.peek(1) == "}":
                self.i += 2
            symbols.append(tok)

    def parse_assignment(self, mod):
        name = self.next()
        if name[0].isupper():
            params = []
            if self.peek() == "{":
                self.next()
                while True:
                    tok = self.next()
                    if tok == "}":
                        break
                    if tok != ",":
                        params.append(tok)
            self.expect("::=")
            node = self.parse_type()
            mod.types[name] = Assignment(name, node, params)
            mod.order.append(name)
            return
        # Value assignment: name Type ::= Value
        type_node = self.parse_type()
        self.expect("::=")
        start = self.i
        self.skip_value()
        mod.values[name] = (type_node, self.t[start:self.i])

    def skip_value(self):
        if self.peek() == "{":
            self.skip_balanced("{", "}")
            return
        self.next()
        if self.peek() == ":":
            self.next()
            self.skip_value()

    # Types ----------------------------------------------------------------------------------

    def parse_type(self):
        node = self.parse_base_type()
        while self.peek() == "(":
            node.constraint.merge(self.parse_constraint())
        return node

    def make(self, kind, **fields):
        node = Node(kind, **fields)
        node.module = self.module.name
        return node

    def parse_base_type(self):
        tok = self.next()
        if tok == "BOOLEAN":
            return self.make("BOOLEAN")
        if tok == "NULL":
            return self.make("NULL")
        if tok == "INTEGER":
            if self.peek() == "{":
                self.skip_balanced("{", "}")
            return self.make("INTEGER")
        if tok == "ENUMERATED":
            return self.parse_enumerated()
        if tok == "BIT":
            self.expect("STRING")
            if self.peek() == "{":
                self.skip_balanced("{", "}")
            return self.make("BITSTRING")
        if tok == "OCTET":
            self.expect("STRING")
            return self.make("OCTETSTRING")
        if tok == "OBJECT":
            self.expect("IDENTIFIER")
            return self.make("OID")
        if tok in STRING_TYPES or tok == "BMPString" or tok in UNKNOWN_MULTIPLIER_STRINGS:
            return self.make("STRING", name=tok)
        if tok in ("SEQUENCE", "SET"):
            if self.peek() == "{":
                node = self.make("SEQUENCE" if tok == "SEQUENCE" else "SET")
                self.parse_components(node, True)
                return node
            constraint = Constraint()
            if self.peek() == "SIZE":
                self.next()
                constraint.merge(self.parse_size())
            elif self.peek() == "(":
                constraint.merge(self.parse_constraint())
            self.expect("OF")
            if self.peek(1) not in (None,) and self.peek()[0].islower() and self.peek(1)[0].isupper():
                self.next()  # element name of "SEQUENCE OF name Type"
            element = self.parse_type()
            node = self.make("SEQUENCEOF", element=element)
            node.constraint = constraint
            return node
        if tok == "CHOICE":
            node = self.make("CHOICE")
            self.parse_components(node, False)
            return node
        if tok == "TYPE-IDENTIFIER":
            self.expect(".")
            self.next()  # &Type
            contained = None
            if self.peek() == "(":
                self.next()
                if self.peek()[0].isupper():
                    contained = self.parse_type()
                while self.next() != ")":
                    pass
            return self.make("OPEN", element=contained)
        if tok[0].isupper():
            node = self.make("REF", name=tok)
            if self.peek() == "{":
                self.next()
                while True:
                    if self.accept("}"):
                        break
                    if self.accept(","):
                        continue
                    node.params.append(self.parse_type())
            return node
        raise GenError("%s: unknown type %r near token %d" % (self.path, tok, self.i))

    def parse_enumerated(self):
        node = self.make("ENUMERATED")
        self.expect("{")
        in_ext = False
        items_root, items_ext = [], []
        while True:
            tok = self.next()
            if tok == "}":
                break
            if tok == ",":
                continue
            if tok == "...":
                node.extensible = True
                in_ext = True
                if self.accept("!"):
                    self.next()
                continue
            value = None
            if self.accept("("):
                sign = -1 if self.accept("-") else 1
                value = sign * int(self.next())
                self.expect(")")
            (items_ext if in_ext else items_root).append([tok, value])
        used = set(v for _, v in items_root if v is not None)
        nxt = 0
        for item in items_root:
            if item[1] is None:
                while nxt in used:
                    nxt += 1
                item[1] = nxt
                used.add(nxt)
        top = max(used) if used else -1
        for item in items_ext:
            if item[1] is None:
                top += 1
                item[1] = top
            top = max(top, item[1])
        node.root = [tuple(x) for x in items_root]
        node.ext = [tuple(x) for x in items_ext]
        return node

    def parse_components(self, node, is_sequence):
        self.expect("{")
        markers = 0
        while True:
            tok = self.peek()
            if tok == "}":
                self.next()
                break
            if tok == ",":
                self.next()
                continue
            if tok == "...":
                self.next()
                node.extensible = True
                markers += 1
                if self.accept("!"):
                    self.next()
                continue
            if tok == "[[":
                raise GenError("%s: extension addition groups are not supported" % self.path)
            if tok == "COMPONENTS":
                raise GenError("%s: COMPONENTS OF is not supported" % self.path)
            name = self.next()
            typ = self.parse_type()
            optional = False
            if self.accept("OPTIONAL"):
                optional = True
            elif self.accept("DEFAULT"):
                optional = True
                self.skip_value()
            entry = (name, typ, optional)
            if markers == 1:
                node.ext.append(entry)
            else:
                node.root.append(entry)

    # Constraints ----------------------------------------------------------------------------

    def parse_constraint(self):
        self.expect("(")
        c = self.parse_constraint_body()
        self.expect(")")
        return c

    def parse_size(self):
        inner = self.parse_constraint()
        c = Constraint()
        c.size_lb, c.size_ub, c.size_ext = inner.lb, inner.ub, inner.ext
        return c

    def parse_bound(self):
        tok = self.next()
        if tok in ("MIN", "MAX"):
            return None
        if tok == "-":
            return -int(self.next())
        if tok.isdigit():
            return int(tok)
        raise GenError("%s: unsupported bound %r" % (self.path, tok))

    def parse_constraint_body(self):
        c = Constraint()
        while True:
            tok = self.peek()
            if tok == ")":
                return c
            if tok == ",":
                self.next()
                continue
            if tok == "...":
                self.next()
                c.ext = True
                continue
            if tok == "SIZE":
                self.next()
                c.merge(self.parse_size())
                continue
            if tok == "FROM":
                self.next()
                self.expect("(")
                chars = set()
                while not self.accept(")"):
                    t = self.next()
                    if t.startswith('"'):
                        chars.update(t[1:-1].replace('""', '"'))
                c.alphabet = "".join(sorted(chars))
                continue
            if tok == "(":
                c.merge(self.parse_constraint())
                continue
            if tok.isdigit() or tok in ("-", "MIN"):
                lb = self.parse_bound()
                if self.accept(".."):
                    ub = self.parse_bound()
                else:
                    ub = lb
                c.lb, c.ub = lb, ub
                if lb is None:
                    c.lb = None
                continue
            # WITH COMPONENTS, CONSTRAINED BY, contents or table constraints: no PER effect.
            self.next()
            if self.peek() == "{":
                self.skip_balanced("{", "}")


# ---------------------------------------------------------------------------------------------
# Type descriptors

class Desc:
    def __init__(self, module):
        self.module = module  # ASN.1 module that owns the descriptor
        self.index = None
        self.kind = None
        self.name = None  # ASN.1 name for printing
        self.cname = None  # C++ namespace name
        self.aliases = []  # (module, C++ name) of further named types with this descriptor
        self.items = []  # [name, typeref desc or None, value, flags]
        self.root_count = 0
        self.ext_count = 0
        self.extensible = False
        self.lb = None
        self.ub = None
        self.size_lb = 0
        self.size_ub = None
        self.size_ext = False
        self.char_bits = 0
        self.alphabet = None  # sorted alphabet when characters are index-mapped
        self.char_lo = 0
        self.char_hi = 0
        self.element = None
        self.string_kind = None
        self.can_be_empty = False


KIND_ENUM = {
    "NULL": "Null", "BOOLEAN": "Boolean", "INTEGER": "Integer", "ENUMERATED": "Enumerated",
    "BITSTRING": "BitString", "OCTETSTRING": "OctetString", "CHARS": "CharString",
    "BMP": "BmpString", "OCTETCHARS": "OctetCharString", "OID": "ObjectId",
    "SEQUENCE": "Sequence", "SEQUENCEOF": "SequenceOf", "CHOICE": "Choice", "OPEN": "OpenType",
}

ITEM_OPTIONAL = 1
ITEM_IPV4 = 2


def cpp_ident(name):
    ident = name.replace("-", "_")
    if ident in CPP_KEYWORDS:
        ident += "_"
    return ident


class Builder:
    def __init__(self, modules):
        self.modules = modules
        self.descs = {m: [] for m in modules}
        self.memo = {}
        self.cnames = {m: set() for m in modules}

    def lookup(self, module, name):
        mod = self.modules[module]
        seen = set()
        while name not in mod.types:
            if name not in mod.imports or (mod.name, name) in seen:
                raise GenError("%s: unknown type %s" % (module, name))
            seen.add((mod.name, name))
            mod = self.modules[mod.imports[name]]
        return mod.name, mod.types[name]

    def new_desc(self, module, kind):
        d = Desc(module)
        d.kind = kind
        d.index = len(self.descs[module])
        self.descs[module].append(d)
        return d

    def unique_cname(self, module, name):
        base = cpp_ident(name)
        cname = base
        n = 2
        while cname in self.cnames[module]:
            cname = "%s_%d" % (base, n)
            n += 1
        self.cnames[module].add(cname)
        return cname

    def named(self, module, name):
        """Descriptor of a named, non-parameterized type."""
        module, assignment = self.lookup(module, name)
        key = ("named", module, assignment.name)
        if key in self.memo:
            return self.memo[key]
        d = self.build(assignment.node, {}, assignment.name, None, key)
        return d

    def build(self, node, subst, hint, inline_of, memo_key=None):
        """hint: ASN.1 name when the node is a type assignment's own type; inline_of: C++ name
        prefix for an inline type."""
        if node.kind == "REF":
            if node.name in subst:
                actual, actual_subst = subst[node.name]
                base = self.build(actual, actual_subst, None, inline_of)
            elif node.params:
                base = self.instance(node, subst)
            else:
                base = self.named(node.module, node.name)
            if memo_key is not None:
                self.memo[memo_key] = base
            if self.has_constraint(node.constraint):
                return self.constrained_copy(base, node.constraint, hint, memo_key)
            if hint is not None and memo_key is not None and memo_key[0] == "named":
                base.aliases.append((memo_key[1], cpp_ident(hint)))
            return base
        module = node.module
        kind = {"SET": "SEQUENCE"}.get(node.kind, node.kind)
        if kind == "STRING":
            if node.name == "BMPString":
                kind = "BMP"
            elif node.name in STRING_TYPES:
                kind = "CHARS"
            else:
                kind = "OCTETCHARS"
        d = self.new_desc(module, kind)
        if memo_key is not None:
            self.memo[memo_key] = d
        d.name = hint
        if hint is not None:
            d.cname = self.unique_cname(module, hint)
        elif inline_of is not None and kind in ("SEQUENCE", "CHOICE", "ENUMERATED"):
            d.cname = self.unique_cname(module, inline_of)
        c = node.constraint
        own = d.cname or inline_of
        if kind in ("SEQUENCE", "CHOICE"):
            d.extensible = node.extensible
            d.root_count = len(node.root)
            d.ext_count = len(node.ext)
            for name, sub, optional in node.root + node.ext:
                prefix = (own + "_" + cpp_ident(name)) if own else None
                sd = self.build(sub, subst, None, prefix)
                d.items.append([name, sd, 0, ITEM_OPTIONAL if optional else 0])
        elif kind == "ENUMERATED":
            d.extensible = node.extensible
            root = sorted(node.root, key=lambda x: x[1])
            d.root_count = len(root)
            d.ext_count = len(node.ext)
            for name, value in root + node.ext:
                d.items.append([name, None, value, 0])
        elif kind == "SEQUENCEOF":
            d.element = self.build(node.element, subst, None, own)
        elif kind == "OPEN":
            if node.element is not None:
                d.element = self.build(node.element, subst, None, own)
        self.apply_constraint(d, c, node)
        return d

    def instance(self, node, subst):
        module, assignment = self.lookup(node.module, node.name)
        keys = []
        for p in node.params:
            if p.kind == "REF" and not p.params and p.name not in subst:
                keys.append(p.name)
            else:
                keys.append(id(p))
        key = ("inst", module, node.name, tuple(keys))
        if key in self.memo:
            return self.memo[key]
        inner = {}
        for formal, actual in zip(assignment.params, node.params):
            inner[formal] = (actual, subst)
        label = "%s{%s}" % (node.name, ",".join(str(k) for k in keys))
        d = self.build(assignment.node, inner, None,
                       "%s_%s" % (node.name, "_".join(cpp_ident(str(k)) for k in keys)), key)
        d.name = label
        if d.cname is None:
            d.cname = self.unique_cname(module, "%s_%s" % (node.name, "_".join(str(k) for k in keys)))
        return d

    @staticmethod
    def has_constraint(c):
        return any(getattr(c, n) is not None for n in ("lb", "ub", "size_lb", "size_ub", "alphabet")) \
            or c.ext or c.size_ext

    def constrained_copy(self, base, c, hint, memo_key):
        d = self.new_desc(base.module, base.kind)
        for attr in ("items", "root_count", "ext_count", "extensible", "lb", "ub", "size_lb",
                     "size_ub", "size_ext", "char_bits", "alphabet", "char_lo", "char_hi",
                     "element", "string_kind"):
            setattr(d, attr, getattr(base, attr))
        d.name = hint or base.name
        d.cname = self.unique_cname(base.module, hint) if hint else None
        d.base_string = getattr(base, "base_string", None)
        d.alphabet_full = getattr(base, "alphabet_full", None)
        if memo_key is not None:
            self.memo[memo_key] = d
        self.apply_constraint(d, c, None)
        return d

    def apply_constraint(self, d, c, node):
        if d.kind == "INTEGER":
            if c.lb is not None or c.ub is not None:
                d.lb, d.ub = c.lb, c.ub
            d.extensible = d.extensible or c.ext
        if d.kind in ("BITSTRING", "OCTETSTRING", "CHARS", "BMP", "SEQUENCEOF"):
            if c.size_lb is not None or c.size_ub is not None:
                d.size_lb = c.size_lb or 0
                d.size_ub = c.size_ub
            d.size_ext = d.size_ext or c.size_ext
        if d.kind == "CHARS":
            if node is not None:
                d.base_string = node.name
            if c.alphabet is not None:
                d.alphabet_full = c.alphabet
            elif getattr(d, "alphabet_full", None) is None:
                d.alphabet_full = "".join(sorted(STRING_TYPES[d.base_string]))
            alphabet = d.alphabet_full
            bits = 0
            while (1 << bits) < len(alphabet):
                bits += 1
            aligned = 1
            while aligned < bits:
                aligned *= 2
            d.char_bits = aligned
            d.char_lo, d.char_hi = ord(alphabet[0]), ord(alphabet[-1])
            # Characters travel as their own codes when those fit the field, else as their
            # index in the sorted alphabet.
            d.alphabet = None if d.char_hi <= (1 << aligned) - 1 else alphabet
        if d.kind == "BMP":
            d.char_bits = 16


def compute_can_be_empty(all_descs):
    changed = True
    while changed:
        changed = False
        for d in all_descs:
            if d.can_be_empty:
                continue
            empty = False
            if d.kind == "NULL":
                empty = True
            elif d.kind == "INTEGER":
                empty = (d.lb is not None and d.lb == d.ub and not d.extensible)
            elif d.kind in ("BITSTRING", "OCTETSTRING", "CHARS", "BMP", "SEQUENCEOF"):
                empty = d.size_ub == 0 or (d.size_lb == d.size_ub == 0)
                if d.kind == "SEQUENCEOF" and d.size_lb == d.size_ub and not d.size_ext:
                    empty = empty or (d.element is not None and d.element.can_be_empty)
            elif d.kind == "SEQUENCE":
                empty = not d.extensible and all(
                    (item[3] & ITEM_OPTIONAL) == 0 and item[1].can_be_empty for item in d.items)
                empty = empty and not any(item[3] & ITEM_OPTIONAL for item in d.items)
            elif d.kind == "CHOICE":
                empty = not d.extensible and d.root_count == 1 and d.items[0][1].can_be_empty
            elif d.kind == "ENUMERATED":
                empty = not d.extensible and d.root_count == 1
            if empty:
                d.can_be_empty = True
                changed = True


# ---------------------------------------------------------------------------------------------
# Output

def c_string(text):
    out = []
    for ch in text:
        o = ord(ch)
        if ch in '"\\':
            out.append("\\" + ch)
        elif 32 <= o < 127:
            out.append(ch)
        else:
            out.append("\\%03o" % o)
    return '"' + "".join(out) + '"'


def typeref(module_index, d):
    return ((module_index[d.module] + 1) << 16) | d.index


def limit(value, default):
    return default if value is None else value


def write_if_changed(path, text):
    if os.path.exists(path):
        with open(path, "r", encoding="ascii") as f:
            if f.read() == text:
                return
    with open(path, "w", encoding="ascii") as f:
        f.write(text)


def emit_tables(out_dir, order, builder, module_index):
    for mod_name in order:
        short = MODULE_SHORT[mod_name]
        descs = builder.descs[mod_name]
        lines = ["// Generated by platform/asn1/generator/asn1gen.py from %s. Do not edit." % mod_name,
                 '#include "platform/asn1/TypeTable.h"', "", "namespace asn1::tables {", ""]
        items = []
        type_lines = []
        for d in descs:
            first = len(items)
            for name, sub, value, flags in d.items:
                items.append("    {%s, 0x%08Xu, %dLL, %d}," % (
                    c_string(name), typeref(module_index, sub) if sub is not None else 0, value, flags))
            flags = []
            if d.extensible:
                flags.append("kExtensible")
            if d.lb is not None:
                flags.append("kHasLowerBound")
            if d.ub is not None:
                flags.append("kHasUpperBound")
            if d.size_ext:
                flags.append("kSizeExtensible")
            if d.can_be_empty:
                flags.append("kCanBeEmpty")
            element = typeref(module_index, d.element) if d.element is not None else 0
            has_element = d.element is not None
            if has_element:
                flags.append("kHasElement")
            type_lines.append(
                "    {%s, TypeKind::%s, %s, %d, %d, %du, %dLL, %dLL, %du, %du, %d, %s, %du, %du, %du, 0x%08Xu},"
                % (c_string(d.name) if d.name else "nullptr", KIND_ENUM[d.kind],
                   "|".join(flags) if flags else "0", d.root_count, d.ext_count, first,
                   limit(d.lb, 0), limit(d.ub, 0), limit(d.size_lb, 0),
                   limit(d.size_ub, 0xFFFFFFFF), d.char_bits,
                   c_string(d.alphabet) if d.alphabet else "nullptr",
                   len(d.alphabet) if d.alphabet else 0, d.char_lo, d.char_hi, element))
        lines.append("static const ItemDesc kItems[] = {")
        lines.extend(items or ["    {nullptr, 0, 0, 0},"])
        lines.append("};")
        lines.append("")
        lines.append("static const TypeDesc kTypes[] = {")
        lines.extend(type_lines)
        lines.append("};")
        lines.append("")
        lines.append("extern const ModuleTable k_%s;" % short)
        lines.append("const ModuleTable k_%s = {%s, kTypes, %d, kItems, %d};" % (
            short, c_string(mod_name), len(descs), len(items)))
        lines.append("")
        lines.append("} // namespace asn1::tables")
        write_if_changed(os.path.join(out_dir, "Tables_%s.cpp" % short), "\n".join(lines) + "\n")

    lines = ["// Generated by platform/asn1/generator/asn1gen.py. Do not edit.",
             '#include "platform/asn1/TypeTable.h"', "", "namespace asn1::tables {", ""]
    for mod_name in order:
        lines.append("extern const ModuleTable k_%s;" % MODULE_SHORT[mod_name])
    lines.append("")
    lines.append("extern const ModuleTable* const kModules[] = {")
    for mod_name in order:
        lines.append("    &k_%s," % MODULE_SHORT[mod_name])
    lines.append("};")
    lines.append("extern const uint32_t kModuleCount = %d;" % len(order))
    lines.append("")
    lines.append("extern const PduDesc kPdus[] = {")
    for world, number, mod_name, type_name in PDUS:
        d = builder.named(mod_name, type_name)
        lines.append("    {ModuleId::%s, %d, 0x%08Xu}," % (world, number, typeref(module_index, d)))
    lines.append("};")
    lines.append("extern const uint32_t kPduCount = %d;" % len(PDUS))
    lines.append("")
    lines.append("} // namespace asn1::tables")
    write_if_changed(os.path.join(out_dir, "Tables_modules.cpp"), "\n".join(lines) + "\n")


def emit_headers(out_dir, order, builder, module_index, modules):
    for mod_name in order:
        short = MODULE_SHORT[mod_name]
        mod = modules[mod_name]
        lines = ["// Generated by platform/asn1/generator/asn1gen.py from %s. Do not edit." % mod_name,
                 "// Named components and alternatives of the module's types, for Value::Get and Is.",
                 "#pragma once", "", '#include "platform/asn1/TypeTable.h"']
        deps = sorted(set(MODULE_SHORT[m] for m in mod.imports.values()))
        for dep in deps:
            lines.append('#include "asn1gen/%s.h"' % dep.upper())
        lines.extend(["", "namespace asn1::%s {" % short, ""])
        for d in builder.descs[mod_name]:
            if d.cname is None:
                continue
            ref = typeref(module_index, d)
            if d.kind == "SEQUENCE":
                body = ["inline constexpr Field %s{0x%08Xu, %d};" % (cpp_ident(it[0]), ref, i)
                        for i, it in enumerate(d.items)]
            elif d.kind == "CHOICE":
                body = ["inline constexpr Alt %s{0x%08Xu, %d};" % (cpp_ident(it[0]), ref, i + 1)
                        for i, it in enumerate(d.items)]
            elif d.kind == "ENUMERATED":
                body = ["inline constexpr int64_t %s = %d;" % (cpp_ident(it[0]), it[2])
                        for it in d.items]
            else:
                body = []
            lines.append("namespace %s {" % d.cname)
            lines.append("inline constexpr TypeRef kType = 0x%08Xu;" % ref)
            lines.extend(body)
            lines.append("} // namespace %s" % d.cname)
        # Named types that are another type under a new name.
        for d_mod in order:
            for d in builder.descs[d_mod]:
                for alias_mod, alias in d.aliases:
                    if alias_mod != mod_name or d.cname is None:
                        continue
                    if d.module == mod_name and alias == d.cname:
                        continue
                    if alias in builder.cnames[mod_name]:
                        continue
                    builder.cnames[mod_name].add(alias)
                    lines.append("namespace %s = ::asn1::%s::%s;" % (alias, MODULE_SHORT[d.module], d.cname))
        # Simple value assignments: identifier:number of a CHOICE type.
        for name, (type_node, toks) in sorted(mod.values.items()):
            if len(toks) == 3 and toks[1] == ":" and toks[2].isdigit() and type_node.kind == "REF":
                d = builder.named(mod_name, type_node.name)
                if d.kind != "CHOICE":
                    continue
                for i, it in enumerate(d.items):
                    if it[0] == toks[0]:
                        lines.append("inline constexpr ChoiceNumber %s{{0x%08Xu, %d}, %s};" % (
                            cpp_ident(name), typeref(module_index, d), i + 1, toks[2]))
        lines.extend(["", "} // namespace asn1::%s" % short])
        write_if_changed(os.path.join(out_dir, "%s.h" % short.upper()), "\n".join(lines) + "\n")


def mark_ipv4_hooks(builder):
    for mod_name, type_name, path in IPV4_HOOKS:
        d = builder.named(mod_name, type_name)
        item = None
        for step in path:
            found = [it for it in d.items if it[0] == step]
            if not found:
                raise GenError("IPv4 hook path %s.%s not found" % (type_name, ".".join(path)))
            item = found[0]
            d = item[1]
        item[3] |= ITEM_IPV4


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("modules", nargs="+")
    args = parser.parse_args()
    modules = {}
    for path in args.modules:
        with open(path, "rb") as f:
            text = f.read().decode("latin-1")
        mod = Parser(tokenize(text, path), path).parse_module()
        modules[mod.name] = mod
    order = [m for m in MODULE_SHORT if m in modules]
    missing = [m for m in MODULE_SHORT if m not in modules]
    if missing:
        raise GenError("missing modules: %s" % ", ".join(missing))
    builder = Builder(modules)
    for _, _, mod_name, type_name in PDUS:
        builder.named(mod_name, type_name)
    # Every named type of every module, so that the headers name all of them.
    for mod_name in order:
        for name in modules[mod_name].order:
            if not modules[mod_name].types[name].params:
                builder.named(mod_name, name)
    mark_ipv4_hooks(builder)
    all_descs = [d for m in order for d in builder.descs[m]]
    compute_can_be_empty(all_descs)
    for m in order:
        if len(builder.descs[m]) > 0xFFFF:
            raise GenError("too many types in %s" % m)
    module_index = {m: i for i, m in enumerate(order)}
    os.makedirs(os.path.join(args.out, "asn1gen"), exist_ok=True)
    emit_tables(os.path.join(args.out, "asn1gen"), order, builder, module_index)
    emit_headers(os.path.join(args.out, "asn1gen"), order, builder, module_index, modules)


if __name__ == "__main__":
    try:
        main()
    except GenError as e:
        sys.stderr.write("asn1gen: %s\n" % e)
        sys.exit(1)

#!/usr/bin/env python3
"""Writes the manual page kolvo(6) from README.md, so that the two cannot drift.

Usage: readme2man.py README.md game.h OUTPUT

The page has the usual sections in the usual order: NAME and SYNOPSIS (fixed
here), DESCRIPTION (the text under the title), OPTIONS, COMMANDS, then the
README's other user sections in README order, then FILES, ENVIRONMENT, EXIT
STATUS and SEE ALSO. A "## " section whose heading is one of those names
(any case) is that section. Markers on the line after a heading:
  <!-- not in the manual -->    the section (## or ###) stays in the README
  <!-- manual: NAME -->         the section goes into section NAME of the page
                                as a subsection under its own heading
Any other "## " section becomes a section of its own, so a new README
section appears in the page without a change here. The marker "<!-- not in
the manual -->" on a line of its own elsewhere keeps the next block
(paragraph, list, table or code block) out of the page. The version and date
come from game.h. Understood markup: "##"/"###" headings, paragraphs, "- "
lists ("- `WORD`: text" as a tagged paragraph), tables, indented or fenced
code blocks, `code`, *emphasis*, **strong** and [links](url).
"""
import re
import sys

SKIP_MARK = "<!-- not in the manual -->"
PLACE_MARK = re.compile(r"<!-- manual: ([A-Z ]+) -->$")
# Sections of the page in order; None stands for the README's other sections.
LEADING = ["DESCRIPTION", "OPTIONS", "COMMANDS"]
TRAILING = ["FILES", "ENVIRONMENT", "EXIT STATUS", "SEE ALSO"]
NAME_LINE = ("kolvo \\- chess engine for normal chess, crazyhouse, bughouse, "
             "suicide and losers, for UCI and xboard interfaces and the console")
SYNOPSIS = ("\\fBkolvo\\fR [\\fB\\-\\-help\\fR | \\fB\\-\\-version\\fR | "
            "\\fB\\-\\-search\\fR \\fIPROFILE\\fR]")


# Characters outside ASCII as roff escapes, so any locale renders them.
SPECIAL = {"·": "\\(md", "−": "\\-", "→": "\\(->", "←": "\\(<-", "×": "\\(mu",
           "≤": "\\(<=", "≥": "\\(>=", "…": "...", "–": "\\(en", "—": "\\(em",
           "±": "\\(+-", "’": "'", "“": "\\(lq", "”": "\\(rq"}


def escape(text):
    text = text.replace("\\", "\\e")
    return "".join(SPECIAL.get(c, c if ord(c) < 128 else "\\[u%04X]" % ord(c)) for c in text)


def inline(text):
    """Markdown inline markup to roff font changes."""
    out = []
    pos = 0
    for m in re.finditer(r"`([^`]*)`", text):
        out.append(plain(text[pos:m.start()]))
        # Paths may break after a slash in narrow table columns.
        code = escape(m.group(1)).replace("-", "\\-").replace("/", "/\\:")
        out.append("\\fB" + code + "\\fR")
        pos = m.end()
    out.append(plain(text[pos:]))
    return "".join(out)


def plain(text):
    text = escape(text)
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", text)
    text = re.sub(r"\*\*([^*]+)\*\*", r"\\fB\1\\fR", text)
    text = re.sub(r"(?<![\w*])\*([^*\s][^*]*)\*(?![\w*])", r"\\fI\1\\fR", text)
    return text


def line_out(text):
    """A text line that roff must not take for a request."""
    if text.startswith(".") or text.startswith("'"):
        return "\\&" + text
    return text


def table_rows(lines):
    rows = []
    for ln in lines:
        cells = [c.strip() for c in ln.strip().strip("|").split("|")]
        if all(re.fullmatch(r":?-+:?", c) for c in cells):
            continue
        rows.append(cells)
    return rows


def render_table(lines, out):
    rows = table_rows(lines)
    if not rows:
        return
    ncol = max(len(r) for r in rows)
    out.append(".ad l")
    out.append(".TS")
    out.append("tab(\t);")
    fmt = " ".join(["lb"] * ncol)
    # Every column may wrap: wide tables must fit the page.
    body = " ".join(["lx"] * ncol)
    out.append(fmt)
    out.append(body + ".")
    for i, r in enumerate(rows):
        r = r + [""] * (ncol - len(r))
        out.append("\t".join("T{\n" + line_out(inline(c)) + "\nT}" for c in r))
        if i == 0:
            out.append("_")
    out.append(".TE")
    out.append(".ad b")


def split_sections(readme):
    """The title's text and the "## " sections as (heading, marker, lines)."""
    lines = readme.split("\n")
    if not any(ln.startswith("# ") for ln in lines):
        raise SystemExit("README.md has no title line")
    start = next(i for i, ln in enumerate(lines) if ln.startswith("# ")) + 1
    intro, sections = [], []
    current = intro
    for ln in lines[start:]:
        if ln.startswith("## "):
            sections.append([ln[3:].strip(), "", []])
            current = sections[-1][2]
        elif sections and not current and not sections[-1][1] and ln.startswith("<!--"):
            sections[-1][1] = ln.strip()
        else:
            current.append(ln)
    return intro, [tuple(sec) for sec in sections]


def place_of(heading, marker):
    """The page section a README section goes to, and whether it is a subsection."""
    if marker == SKIP_MARK:
        return None, False
    m = PLACE_MARK.match(marker)
    if m:
        return m.group(1).strip(), True
    return heading.upper(), False


def render_body(lines, out, nested):
    """Blocks of a section; "### " headings become subsections, or bold
    paragraph titles when the section is itself a subsection."""
    i = 0
    para = []
    skip_block = False
    skip_level = False  # inside a "### " section kept out of the page

    def flush():
        if para and not skip_block:
            out.append(".PP")
            out.append(line_out(inline(" ".join(para))))
        para.clear()

    def emit(block_out):
        nonlocal skip_block
        if not skip_block:
            out.extend(block_out)
        skip_block = False

    while i < len(lines):
        ln = lines[i]
        if ln.startswith("### "):
            flush()
            skip_block = False
            skip_level = i + 1 < len(lines) and lines[i + 1].strip() == SKIP_MARK
            if not skip_level:
                title = ln[4:].strip()
                if nested:
                    out.append(".PP")
                    out.append("\\fB" + line_out(inline(title)) + "\\fR")
                else:
                    out.append('.SS "%s"' % escape(title.replace("`", "")))
            i += 2 if skip_level else 1
            continue
        if skip_level:
            i += 1
            continue
        if ln.strip() == SKIP_MARK:
            flush()
            skip_block = True
        elif ln.strip() == "":
            # A marked paragraph ends here; a blank line after the marker
            # does not end its effect.
            if para:
                flush()
                skip_block = False
        elif ln.startswith("```"):
            flush()
            i += 1
            block = []
            while i < len(lines) and not lines[i].startswith("```"):
                block.append(lines[i])
                i += 1
            code = []
            render_code(block, code)
            emit(code)
        elif ln.startswith("    ") and not para:
            block = []
            while i < len(lines) and (lines[i].startswith("    ") or lines[i].strip() == ""):
                block.append(lines[i][4:])
                i += 1
            while block and block[-1].strip() == "":
                block.pop()
            code = []
            render_code(block, code)
            emit(code)
            continue
        elif ln.startswith("|"):
            flush()
            block = []
            while i < len(lines) and lines[i].startswith("|"):
                block.append(lines[i])
                i += 1
            table = []
            render_table(block, table)
            emit(table)
            continue
        elif re.match(r"\s*- ", ln):
            if para:
                flush()
                skip_block = False
            items = []
            while i < len(lines) and re.match(r"\s*- ", lines[i]):
                item = [lines[i].split("- ", 1)[1]]
                i += 1
                while i < len(lines) and lines[i].startswith("  ") and not re.match(r"\s*- ", lines[i]):
                    item.append(lines[i].strip())
                    i += 1
                items.append(" ".join(item))
            emit(render_list(items))
            continue
        elif not ln.startswith("<!--"):
            para.append(ln.strip())
        i += 1
    flush()


def render_list(items):
    out = []
    for text in items:
        # "`WORD`: text" is a tagged paragraph, as options are listed.
        m = re.match(r"(`[^`]+`(?:, `[^`]+`)*): (.*)", text)
        if m:
            out.append(".TP")
            out.append(line_out(inline(m.group(1))))
            out.append(line_out(inline(m.group(2))))
        else:
            out.append(".IP \\(bu 2")
            out.append(line_out(inline(text)))
    return out


def convert(readme, version, date):
    out = [
        "'\\\" t",
        ".\\\" Generated from README.md by tools/readme2man.py; edit the README.",
        '.TH KOLVO 6 "%s" "Kolvo %s" "Games"' % (date, version),
        ".nh",
        ".SH NAME",
        NAME_LINE,
        ".SH SYNOPSIS",
        SYNOPSIS,
    ]
    intro, sections = split_sections(readme)
    # Each page section: its own body first, then its subsections.
    bodies = {name: [] for name in LEADING + TRAILING}
    subsections = {name: [] for name in LEADING + TRAILING}
    others = []
    render_body(intro, bodies["DESCRIPTION"], False)
    for heading, marker, lines in sections:
        place, nested = place_of(heading, marker)
        if place is None:
            continue
        body = []
        render_body(lines, body, nested)
        if nested:
            subsections.setdefault(place, []).append(['.SS "%s"' % escape(heading.replace("`", ""))] + body)
            if place not in bodies:
                others.append((place, []))
                bodies[place] = others[-1][1]
        elif place in bodies and place in LEADING + TRAILING:
            bodies[place].extend(body)
        else:
            others.append((place, body))
            bodies[place] = body

    def section(name, body):
        if not body and not subsections.get(name):
            return
        out.append('.SH "%s"' % escape(name))
        out.extend(body)
        for sub in subsections.get(name, []):
            out.extend(sub)

    for name in LEADING:
        section(name, bodies[name])
    for name, body in others:
        section(name, body)
    for name in TRAILING:
        section(name, bodies[name])
    return "\n".join(out) + "\n"


def render_code(block, out):
    out.append(".PP")
    out.append(".RS 4")
    out.append(".nf")
    out.extend(line_out(escape(b)) for b in block)
    out.append(".fi")
    out.append(".RE")


def main():
    readme_path, header_path, output = sys.argv[1:4]
    with open(header_path) as f:
        header = f.read()
    version = re.search(r'KOLVO_VERSION\s*=\s*"([^"]+)"', header).group(1)
    date = re.search(r'KOLVO_DATE\s*=\s*"([^"]+)"', header).group(1)
    with open(readme_path) as f:
        page = convert(f.read(), version, date)
    with open(output, "w") as f:
        f.write(page)


if __name__ == "__main__":
    main()

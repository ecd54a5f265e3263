#!/usr/bin/env python3
"""Writes one text file of the release zip.

    release_text.py [--markdown] SOURCE OUTPUT

The output has Windows line ends, so that every Windows editor (Notepad of
Windows 7 included) shows its lines, and starts with a UTF-8 byte order mark
when it holds anything beyond ASCII, so that none takes it for ANSI.

With --markdown the source is the user guide and the output its plain-text
form for people without a Markdown viewer: headings underlined, a picture
replaced by its description, a link by its text (and its address when that
leads out of the guide), emphasis and code marks dropped.
"""
import re
import sys

# Inline marks may run over a line break inside a paragraph, never over a
# blank line.
SPAN = r"(?:[^\n]|\n(?!\n))"
BRACKETED = r"(?:[^\[\]\n]|\n(?!\n))"
IMAGE = re.compile(rf"!\[({BRACKETED}*)\]\(([^)\s]*)\)")
LINK = re.compile(rf"\[({BRACKETED}+)\]\(([^)\s]*)\)")
STRONG = re.compile(rf"\*\*({SPAN}+?)\*\*")
EMPHASIS = re.compile(rf"(?<![\w*])\*(?![\s*])({SPAN}+?)\*(?![\w*])")
CODE = re.compile(r"`([^`\n]+)`")
HEADING = re.compile(r"^(#{1,3})\s+(.*?)\s*#*\s*$")
UNDERLINES = {1: "=", 2: "-", 3: "~"}


def link_text(match):
    text, target = match.group(1), match.group(2)
    if not re.match(r"[a-z]+://", target):
        return text  # a section of the guide or a file beside it
    return target if text == target else f"{text} ({target})"


def inline(text):
    text = IMAGE.sub(lambda m: f"[Picture: {m.group(1)}]", text)
    text = LINK.sub(link_text, text)
    text = STRONG.sub(r"\1", text)
    text = EMPHASIS.sub(r"\1", text)
    text = CODE.sub(r"\1", text)
    return text.replace("\\*", "*").replace("\\_", "_")


def headings(text):
    lines = []
    for line in text.split("\n"):
        heading = HEADING.match(line)
        if heading:
            title = heading.group(2)
            lines += [title, UNDERLINES[len(heading.group(1))] * len(title)]
        else:
            lines.append(line)
    return "\n".join(lines)


def blocks(source):
    """Splits the guide into (is_code, lines) runs; drops HTML comments and fences."""
    runs = []
    in_code = in_comment = False
    for line in source.split("\n"):
        if in_comment:
            in_comment = "-->" not in line
            continue
        if not in_code and line.lstrip().startswith("<!--"):
            in_comment = "-->" not in line
            continue
        if line.startswith("```"):
            in_code = not in_code
            continue
        if not runs or runs[-1][0] != in_code:
            runs.append((in_code, []))
        runs[-1][1].append(line)
    return runs


def markdown_to_text(source):
    parts = []
    for is_code, lines in blocks(source):
        if is_code:
            parts.append("\n".join("    " + line if line else "" for line in lines))
        else:
            parts.append(headings(inline("\n".join(lines))))
    text = "\n".join(parts)
    return re.sub(r"\n{3,}", "\n\n", text).strip("\n") + "\n"


def main(argv):
    markdown = "--markdown" in argv
    args = [a for a in argv if a != "--markdown"]
    if len(args) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    source, output = args
    with open(source, encoding="utf-8") as f:
        text = f.read().replace("\r\n", "\n")
    if markdown:
        text = markdown_to_text(text)
    data = text.replace("\n", "\r\n").encode("utf-8")
    if not text.isascii():
        data = b"\xef\xbb\xbf" + data
    with open(output, "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

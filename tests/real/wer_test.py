#!/usr/bin/env python3
"""How typed and heard texts are compared (scripts/wer.py, scripts/call_check.py):
the normalisation, the counting, and the words lost at the edges of a part.
Needs neither the hub nor a recogniser."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts'))
import call_check  # noqa: E402
import wer  # noqa: E402


class Normalise(unittest.TestCase):
    # (typed or heard, words counted)
    CASES = (
        ('Hello, World!', 'hello world'),
        ("Don't worry, it's fine.", 'dont worry its fine'),
        ('It\u2019s me.', 'its me'),
        ('42', 'forty two'),
        ('forty-two', 'forty two'),
        ('0199', 'one hundred ninety nine'),
        ('555-0199', 'five hundred fifty five one hundred ninety nine'),
        ('365 days', 'three hundred sixty five days'),
        ('three hundred and sixty-five days', 'three hundred sixty five days'),
        ('bread and butter', 'bread and butter'),
        ('1,250', 'one thousand two hundred fifty'),
        ('3.5', 'three point five'),
        ('7', 'seven'),
        ('1000000', 'one million'),
        ('20', 'twenty'),
        ('OK. Okay.', 'ok ok'),
        ('Dr. Miller', 'dr miller'),
        ('Doctor Miller', 'dr miller'),
        ('50%', 'fifty percent'),
        ('', ''),
    )

    def test_cases(self):
        for text, words in self.CASES:
            with self.subTest(text=text):
                self.assertEqual(wer.normalise(text), words.split())


class Errors(unittest.TestCase):
    def test_counts(self):
        ref = 'the train leaves at seven'.split()
        self.assertEqual(wer.errors(ref, ref), (0, 0, 0))
        self.assertEqual(wer.errors(ref, 'the train leads at seven'.split()), (1, 0, 0))
        self.assertEqual(wer.errors(ref, 'train leaves at seven'.split()), (0, 1, 0))
        self.assertEqual(wer.errors(ref, 'the train leaves at seven oh'.split()), (0, 0, 1))
        self.assertEqual(wer.errors(ref, []), (0, 5, 0))
        self.assertEqual(wer.errors([], 'noise'.split()), (0, 0, 1))


class LostAtEdges(unittest.TestCase):
    CASES = (
        ('Please give me a moment.', 'Please give me a moment.', []),
        ('Please give me a moment.', 'give me a moment.', [('first', 'please')]),
        ('Please give me a moment.', 'Please give me a', [('last', 'moment')]),
        ('Please give me a moment.', 'give me a', [('first', 'please'), ('last', 'moment')]),
        # A misheard word is not a lost one; a word lost inside is no edge.
        ('Yes.', 'Nice.', []),
        ('Please give me a moment.', 'Please give a moment.', []),
        # A word heard beyond an edge is no loss, nor does it hide one.
        ('I can hear you.', 'Well, I can hear you.', []),
        ('I can hear you.', 'can hear you. Bye.', [('first', 'i')]),
        ('Thank you.', '', [('first', 'thank'), ('last', 'you')]),
    )

    def test_cases(self):
        for typed, heard, lost in self.CASES:
            with self.subTest(typed=typed, heard=heard):
                self.assertEqual(call_check.lost_at_edges(typed, heard), lost)


class LostAtJoins(unittest.TestCase):
    PARTS = ['I would like to book a table.', 'We will arrive at eight.']
    TYPED = 'I would like to book a table. We will arrive at eight.'
    CASES = (
        # (what each part alone was heard as, the whole text heard, lost)
        ('heard right', ['I would like to book a table.', 'We will arrive at eight.'],
         'I would like to book a table. We will arrive at eight.', []),
        ('cut at the join: lost alone and in one piece',
         ['I would like to book a', 'will arrive at eight.'],
         'I would like to book a will arrive at eight.', [(0, 'last', 'table'), (1, 'first', 'we')]),
        ('misheard alone, heard in one piece: no cut',
         ['I would like to book a', 'will arrive at eight.'],
         'I would like to book a table. We will arrive at eight.', []),
        ("a text's own start and end are no join",
         ['would like to book a table.', 'We will arrive at'],
         'would like to book a table. We will arrive at', []),
    )

    def test_cases(self):
        for name, parts_heard, heard, lost in self.CASES:
            with self.subTest(name):
                self.assertEqual(call_check.lost_at_joins(self.PARTS, parts_heard, self.TYPED, heard),
                                 lost)


class Sentences(unittest.TestCase):
    def test_split(self):
        self.assertEqual(call_check.sentences('One. Two? Three! Four'),
                         ['One.', 'Two?', 'Three!', 'Four'])
        self.assertEqual(call_check.sentences('Hello, this is Anna.'), ['Hello, this is Anna.'])

    # The parts the plug-in speaks: a long first sentence is cut after its
    # first clause (src/speech/ClauseSplit.cpp; the same cases as its test).
    PARTS = (
        ('When you get this message, please call me back as soon as you possibly can.',
         ['When you get this message,', 'please call me back as soon as you possibly can.']),
        ('When you get this, please call me back as soon as possible.',
         ['When you get this, please call me back as soon as possible.']),
        ('Well, my doctor told me, very kindly, that I should rest for three or four more days.',
         ['Well, my doctor told me,', 'very kindly, that I should rest for three or four more days.']),
        ('My daughter will come later - she is still at work and the traffic is bad today.',
         ['My daughter will come later -', 'she is still at work and the traffic is bad today.']),
        ('The well-known doctor said that I should rest for another three or four days now.',
         ['The well-known doctor said that I should rest for another three or four days now.']),
        ('I would like to book a table for two at eight tonight if you still can, yes.',
         ['I would like to book a table for two at eight tonight if you still can, yes.']),
        ('Yes, please. I would like to book a table for two, at eight tonight if you can.',
         ['Yes, please.', 'I would like to book a table for two, at eight tonight if you can.']),
    )

    def test_planned_parts(self):
        text = 'One two. Three four. Five six.'
        cases = [
            (1, [text]),
            (2, ['One two. Three four.', 'Five six.']),
            (3, ['One two.', 'Three four.', 'Five six.']),
            (4, ['One two.', 'Three four.', 'Five six.']),
        ]
        for count, parts in cases:
            self.assertEqual(call_check.planned_parts(text, count), parts, count)

    def test_spoken_parts(self):
        for text, parts in self.PARTS:
            self.assertEqual(call_check.spoken_parts(text), parts, text)

    def test_quick_text_comes_from_the_history(self):
        item = {'text': '', 'history': '(en_US-ljspeech-medium) Could you repeat that, please?'}
        self.assertEqual(call_check.typed_text(item), 'Could you repeat that, please?')
        self.assertEqual(call_check.typed_text({'text': 'Yes.', 'history': '(v) Yes.'}), 'Yes.')


if __name__ == '__main__':
    unittest.main()

#include "conversation/ahead/TypedSpeech.h"

#include "conversation/SpeakRequests.h"
#include "conversation/VoiceLoaded.h"
#include "playback/PlaybackController.h"
#include "settings/CurrentSettings.h"
#include "util/text/SentenceEnd.h"
#include "util/text/TextUtil.h"

#include <cwctype>
#include <deque>
#include <utility>
#include <vector>

namespace parlix {
namespace {

// One sentence of a text, with the speak request that makes it.
struct Piece {
  std::wstring text;
  SpeechRequest request;
  std::wstring key;
  bool finished = false;  // its mark and a blank follow; else it is being typed
};

// A part of a sent text: speech kept (complete), or the request that makes
// it, with the parts that have arrived and not gone to playback yet.
struct Segment {
  uint32_t requestId = 0;  // 0: kept speech
  SpeechParts parts;
  bool complete = false;  // its last part is among the parts, or went on
  bool started = false;   // a part of it went to playback
  // Speech made ahead that had ended when the text was sent, its results
  // still on the way: when they say it was not made (it gave way to a
  // request just before), it is asked for with this request.
  bool remakeUnmade = false;
  SpeechRequest remake;
};

// A sent text whose parts go to playback in order under one id.
struct Assembly {
  uint32_t id = 0;
  std::deque<Segment> segments;
  bool flushing = false;  // playback is being handed a part (it may call the host)
};

std::vector<PreparedPtr> g_sentences;  // the input box's sentences, in order
std::vector<std::unique_ptr<Assembly>> g_assemblies;

bool HasWordCharacter(const std::wstring& text) {
  for (wchar_t c : text) {
    if (std::iswalnum(c)) return true;
  }
  return false;
}

// A word typed to its end: a letter or digit followed by a blank or a mark.
bool HoldsWholeWord(const std::wstring& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    const wchar_t next = text[i + 1];
    if (std::iswalnum(text[i]) && !std::iswalnum(next) && next != L'\'' && next != L'\x2019') {
      return true;
    }
  }
  return false;
}

// The text's sentences as the speech of a text sent with `base` is made: the
// first may be cut after its first clause; the others are not.
std::vector<Piece> Pieces(const std::wstring& text, const SpeechRequest& base) {
  std::vector<Piece> pieces;
  auto add = [&pieces](std::wstring piece, bool finished) {
    piece = TrimBlanks(piece);
    if (piece.empty()) return;
    // A mark alone says nothing: it stays with the sentence before it.
    if (!HasWordCharacter(piece) && !pieces.empty()) {
      pieces.back().text += L" " + piece;
      pieces.back().finished = finished;
      return;
    }
    Piece p;
    p.text = std::move(piece);
    p.finished = finished;
    pieces.push_back(std::move(p));
  };
  // The one sentence-end rule; a mark at the very end finishes the sentence
  // too (Enter may follow).
  size_t start = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    if (!EndsSentenceAt(text, at)) continue;
    add(text.substr(start, at + 1 - start), true);
    start = at + 1;
  }
  add(text.substr(start), false);
  for (size_t i = 0; i < pieces.size(); ++i) {
    Piece& piece = pieces[i];
    piece.request = base;
    piece.request.id = 0;
    piece.request.text = LibraryText(piece.text);
    piece.request.splitFirstClause = i == 0 && base.splitFirstClause;
    piece.key = MatchKey(piece.request);
  }
  return pieces;
}

PreparedPtr TakeSentence(const std::wstring& key) {
  for (auto it = g_sentences.begin(); it != g_sentences.end(); ++it) {
    if ((*it)->key != key) continue;
    PreparedPtr prepared = std::move(*it);
    g_sentences.erase(it);
    return prepared;
  }
  return nullptr;
}

void DropSentences(std::vector<PreparedPtr>& sentences) {
  for (PreparedPtr& prepared : sentences) Cancel(*prepared);
  sentences.clear();
}

size_t KeptBytes() {
  size_t bytes = 0;
  for (const PreparedPtr& prepared : g_sentences) bytes += prepared->bytes;
  return bytes;
}

// ---- A sent text, assembled -------------------------------------------------

void CancelSegments(Assembly& assembly) {
  for (const Segment& segment : assembly.segments) {
    if (segment.requestId != 0 && !segment.complete) CancelSpeechRequest(segment.requestId);
  }
  assembly.segments.clear();
}

// Hands one part to playback as a part of the text; true when the text has
// ended with it (its last part, or a failure).
bool Deliver(Assembly& assembly, std::unique_ptr<SpeechResult> part, bool lastSegment) {
  part->id = assembly.id;
  if (part->lastPart && !lastSegment) {
    if (part->status != kSpeechDone) {
      HandleSpeechResult(std::move(part));
      return true;
    }
    part->lastPart = false;  // more of the text follows
    if (part->samples.empty()) return false;
  }
  const bool last = part->lastPart;
  HandleSpeechResult(std::move(part));
  return last;
}

// Playback may call the host, which may dispatch a message that brings the
// next part in: it is queued, and the loop that runs hands it on.
void Flush(Assembly& assembly) {
  if (assembly.flushing) return;
  assembly.flushing = true;
  while (!assembly.segments.empty()) {
    Segment& segment = assembly.segments.front();
    if (segment.parts.empty()) {
      if (!segment.complete) break;
      assembly.segments.pop_front();
      continue;
    }
    std::unique_ptr<SpeechResult> part = std::move(segment.parts.front());
    segment.parts.erase(segment.parts.begin());
    segment.started = true;
    if (Deliver(assembly, std::move(part), assembly.segments.size() == 1)) {
      CancelSegments(assembly);
    }
  }
  assembly.flushing = false;
}

void DropFinishedAssemblies() {
  for (auto it = g_assemblies.begin(); it != g_assemblies.end();) {
    if ((*it)->segments.empty() && !(*it)->flushing) {
      it = g_assemblies.erase(it);
    } else {
      ++it;
    }
  }
}

Segment FailedSegment() {
  auto failure = std::make_unique<SpeechResult>();
  failure->status = kSpeechFailed;
  failure->error = "speech engine thread not running";
  Segment segment;
  segment.parts.push_back(std::move(failure));
  segment.complete = true;
  return segment;
}

// The sentences not kept, from `first` on, made by one request.
Segment RequestSegment(const std::vector<Piece>& missing, bool first, const SpeechRequest& base) {
  std::wstring text;
  for (const Piece& piece : missing) text += (text.empty() ? L"" : L" ") + piece.text;
  SpeechRequest request = base;
  request.text = LibraryText(text);
  request.splitFirstClause = first && base.splitFirstClause;
  Segment segment;
  segment.requestId = SubmitSpeechRequest(request);
  return segment.requestId != 0 ? std::move(segment) : FailedSegment();
}

// What was kept for a piece becomes a segment; false when nothing usable was.
bool KeptSegment(const Piece& piece, Segment& segment) {
  PreparedPtr prepared = TakeSentence(piece.key);
  if (!prepared) return false;
  if (prepared->state == PreparedState::Ready) {
    segment.parts = std::move(prepared->parts);
    segment.complete = true;
    return true;
  }
  if (prepared->state != PreparedState::Running) return false;
  if (!AdoptPreparation(prepared->request.id)) {
    // It has ended and its results are on the way (a kept preparation is
    // never stopped by this side): they are waited for, not made again.
    segment.remakeUnmade = true;
    segment.remake = piece.request;
  }
  segment.requestId = prepared->request.id;
  segment.parts = std::move(prepared->parts);
  return true;
}

bool AnyKept(const std::vector<Piece>& pieces) {
  for (const Piece& piece : pieces) {
    for (const PreparedPtr& prepared : g_sentences) {
      if (prepared->key == piece.key && (prepared->state == PreparedState::Ready ||
                                         prepared->state == PreparedState::Running)) {
        return true;
      }
    }
  }
  return false;
}

// The speech made ahead for `segment` was not made after all: nothing of it
// has played, so the request makes all of it.
void Remake(Segment& segment) {
  segment.parts.clear();
  segment.remakeUnmade = false;
  segment.requestId = SubmitSpeechRequest(segment.remake);
  if (segment.requestId == 0) segment = FailedSegment();
}

Assembly* FindAssembly(uint32_t requestId, Segment*& segment) {
  for (std::unique_ptr<Assembly>& assembly : g_assemblies) {
    for (Segment& s : assembly->segments) {
      if (s.requestId == requestId && !s.complete) {
        segment = &s;
        return assembly.get();
      }
    }
  }
  return nullptr;
}

Prepared* FindRunning(uint32_t id) {
  for (PreparedPtr& prepared : g_sentences) {
    if (prepared->state == PreparedState::Running && prepared->request.id == id) {
      return prepared.get();
    }
  }
  return nullptr;
}

}  // namespace

void PrepareTypedSentences(const std::wstring& text, bool pause) {
  SpeechRequest base;
  std::wstring voiceName;
  if (!CurrentSettings().PrepareSpeech || text.empty() ||
      !BuildSpeakRequest(std::wstring(), -1, base, voiceName)) {
    DropTypedSpeech();
    return;
  }
  const bool loaded = ModelLoaded(base.config);
  std::vector<PreparedPtr> kept;
  std::vector<size_t> wanted;  // indexes into kept, still to be submitted
  for (Piece& piece : Pieces(text, base)) {
    PreparedPtr prepared = TakeSentence(piece.key);
    const bool due = piece.finished || (pause && HoldsWholeWord(piece.text));
    if (!prepared && (!loaded || !due)) continue;
    if (!prepared) {
      prepared = std::make_unique<Prepared>();
      prepared->key = piece.key;
      prepared->request = std::move(piece.request);
      prepared->maxSeconds = kMaxTypedSpeechSeconds;
      prepared->ahead = true;
      wanted.push_back(kept.size());
    }
    kept.push_back(std::move(prepared));
  }
  DropSentences(g_sentences);
  g_sentences = std::move(kept);
  // Ahead of the quick texts, in the text's order.
  for (size_t index : wanted) Submit(*g_sentences[index]);
}

bool PlayTypedSpeech(const std::wstring& text, const Taker& taker) {
  const std::vector<Piece> pieces = Pieces(text, taker.request);
  if (!CurrentSettings().PrepareSpeech || pieces.empty() || !AnyKept(pieces)) return false;
  auto assembly = std::make_unique<Assembly>();
  std::vector<Piece> missing;
  size_t firstMissing = 0;
  for (size_t i = 0; i < pieces.size(); ++i) {
    Segment segment;
    if (!KeptSegment(pieces[i], segment)) {
      if (missing.empty()) firstMissing = i;
      missing.push_back(pieces[i]);
      continue;
    }
    if (!missing.empty()) {
      assembly->segments.push_back(RequestSegment(missing, firstMissing == 0, taker.request));
      missing.clear();
    }
    assembly->segments.push_back(std::move(segment));
  }
  if (!missing.empty()) {
    assembly->segments.push_back(RequestSegment(missing, firstMissing == 0, taker.request));
  }
  assembly->id = ReserveRequestId();
  HandOver(assembly->id, SpeechParts(), taker);
  g_assemblies.push_back(std::move(assembly));
  Flush(*g_assemblies.back());
  DropFinishedAssemblies();
  return true;
}

std::unique_ptr<SpeechResult> ReceiveTypedSpeech(std::unique_ptr<SpeechResult> result) {
  if (result->kind != kRequestSpeak) return result;
  Segment* segment = nullptr;
  if (Assembly* assembly = FindAssembly(result->id, segment)) {
    // Once a part of it has played, a failure ends the text as any would.
    if (result->lastPart && result->status != kSpeechDone && segment->remakeUnmade &&
        !segment->started) {
      Remake(*segment);
    } else {
      if (result->lastPart) segment->complete = true;
      segment->parts.push_back(std::move(result));
    }
    Flush(*assembly);
    DropFinishedAssemblies();
    return nullptr;
  }
  Prepared* prepared = FindRunning(result->id);
  if (prepared == nullptr) return result;
  const int32_t sampleRate = result->sampleRate;
  Receive(*prepared, std::move(result));
  // The bound holds for all the sentences kept together.
  if (prepared->state != PreparedState::Refused &&
      KeptBytes() > SpeechBytes(kMaxTypedSpeechSeconds, sampleRate) && sampleRate > 0) {
    Refuse(*prepared);
  }
  return nullptr;
}

void DropTypedSpeech() { DropSentences(g_sentences); }

void ForgetTypedSpeech() {
  DropTypedSpeech();
  for (std::unique_ptr<Assembly>& assembly : g_assemblies) CancelSegments(*assembly);
  g_assemblies.clear();
}

void CountTypedSpeech(PreparedSpeechFigures& figures) {
  figures.typedReady = !g_sentences.empty();
  for (const PreparedPtr& prepared : g_sentences) {
    CountPrepared(*prepared, figures);
    if (prepared->state != PreparedState::Ready) figures.typedReady = false;
  }
}

}  // namespace parlix

#include <cstring>

#include "device_fixture.h"

namespace quarn {
namespace {

using Calls = std::vector<std::string>;

struct Completion {
  int calls = 0;
  int32_t status = 1;
  std::string response, error;
  uint32_t userData = 0;
};
Completion g_done;
void OnDone(TQDevice*, uint32_t userData, int32_t status, const std::string& response,
            const std::string& error) {
  ++g_done.calls;
  g_done.status = status;
  g_done.response = response;
  g_done.error = error;
  g_done.userData = userData;
}

class RequestTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    g_done = Completion{};
    fake->paths[7] = {"ROOT7", "/"};
  }
  TQDevice* device() { return TQDevice::FindDevice(7); }
  int32_t Send(const std::string& text, CompletionCallback cb = OnDone, uint32_t user = 0) {
    std::string error;
    const int32_t status = device()->SendRequest(text, cb, user, error);
    lastError = error;
    return status;
  }
  std::string lastError;
};

TEST_F(RequestTest, FirstRequestQueriesThePathWithTwoCallsThenNeverAgain) {
  ASSERT_EQ(Send("GET /api/x/ HTTP/1.1\r\n\r\n"), 0);
  EXPECT_EQ(fake->calls,
            (Calls{"GetDevicePath 7 0", "GetDevicePath 7 2", "RequestOpen ROOT7", "RequestWrite"}));
  fake->calls.clear();
  ASSERT_EQ(Send("GET /api/y/ HTTP/1.1\r\n\r\n"), 0);
  EXPECT_EQ(fake::Count("GetDevicePath"), 0);
  EXPECT_TRUE(device()->PathKnown);
  EXPECT_EQ(device()->RootDevice, "ROOT7");
}

TEST_F(RequestTest, FailedPathQueryLeavesTheDeviceIdleAndIsTriedAgain) {
  int failures = 2;  // the first query fails at its first call, the second at its second
  fake->getDevicePath = [&](int32_t, char* e) {
    const int calls = fake::Count("GetDevicePath");
    if (failures > 0 && (calls == 1 || calls == 3)) {
      --failures;
      return std::strcpy(e, "path lost"), -4;
    }
    return 0;
  };
  EXPECT_EQ(Send("GET /a"), -4);
  EXPECT_EQ(lastError, "path lost");
  EXPECT_FALSE(device()->Flags & TQDevice::PendingRequest);
  EXPECT_FALSE(device()->PathKnown);
  EXPECT_EQ(Send("GET /b"), -4);  // first call passes, second fails
  EXPECT_EQ(fake::Count("GetDevicePath"), 3);
  EXPECT_EQ(fake->opens, 0);
  EXPECT_EQ(Send("GET /c"), 0);
  EXPECT_EQ(fake::Count("GetDevicePath"), 5);
  EXPECT_EQ(Send("GET /d"), 0);
  EXPECT_EQ(fake::Count("GetDevicePath"), 5);
}

TEST_F(RequestTest, SubPathTakesThePlaceOfTheFirstSlash) {
  struct {
    std::string subPath, request, sent;
  } cases[] = {
      {"/", "GET /api/colorLed1/ HTTP/1.1\r\n\r\n", "GET /api/colorLed1/ HTTP/1.1\r\n\r\n"},
      {"/bySerial/QRN-9/", "GET /api/colorLed1/rgbColor?rgbColor=0x00FF00 HTTP/1.1\r\n\r\n",
       "GET /bySerial/QRN-9/api/colorLed1/rgbColor?rgbColor=0x00FF00 HTTP/1.1\r\n\r\n"},
      {"/sub/", "no slash here", "/sub/no slash here"},
      {"", "GET /x", "GET x"},
  };
  int32_t descriptor = 20;
  for (const auto& c : cases) {
    fake->paths[descriptor] = {"R", c.subPath};
    std::string error;
    ASSERT_EQ(TQDevice::FindDevice(descriptor)->SendRequest(c.request, nullptr, 0, error), 0)
        << error;
    EXPECT_EQ(fake->written.back(), c.sent);
    ++descriptor;
  }
}

TEST_F(RequestTest, NextRequestReadsThePreviousAnswerToItsEndFirst) {
  fake->answers = {{{"HTTP/1.1 200 OK\r\n"}, {"", 0}, {"\r\n{}"}}, {}};
  ASSERT_EQ(Send("GET /one", OnDone, 41), 0);
  fake->calls.clear();
  ASSERT_EQ(Send("GET /two", OnDone, 42), 0);
  EXPECT_EQ(g_done.calls, 1);
  EXPECT_EQ(g_done.status, 0);
  EXPECT_EQ(g_done.userData, 41u);
  EXPECT_EQ(g_done.response, "HTTP/1.1 200 OK\r\n\r\n{}");
  // Each read and a look at the end: read, read, empty read and a 1 ms wait, read, end; only
  // then the new request.
  EXPECT_EQ(fake->calls,
            (Calls{"RequestReadNonBlock 512", "RequestEOF", "RequestReadNonBlock 512", "RequestEOF",
                   "HandleEvents", "Sleep 1", "RequestReadNonBlock 512", "RequestEOF",
                   "RequestClose", "RequestOpen ROOT7", "RequestWrite"}));
  EXPECT_EQ(device()->Response, "");
  EXPECT_EQ(device()->UserData, 42u);
}

TEST_F(RequestTest, ZeroByteInsideAPieceEndsWhatIsKeptOfIt) {
  fake->answers = {{{std::string("ab\0cd", 5)}, {"ef"}}};
  ASSERT_EQ(Send("GET /z"), 0);
  EXPECT_TRUE(device()->CompleteRequest(true));
  EXPECT_EQ(g_done.response, "abef");
}

TEST_F(RequestTest, FailedReadEndsTheRequestAndReachesOnlyTheCallback) {
  fake->answers = {{{"partial"}, {"", -8}}};
  ASSERT_EQ(Send("GET /r"), 0);
  EXPECT_EQ(Send("GET /s"), 0);  // the new request goes out as usual
  EXPECT_EQ(g_done.calls, 1);
  EXPECT_EQ(g_done.status, -8);
  EXPECT_EQ(g_done.error, "read failed");
  EXPECT_EQ(g_done.response, "partial");
  EXPECT_EQ(fake->closes, 1);
}

// A look that finds nothing yet is not a wait that ran out: the device is not held, so the
// next write waits for the answer as for any other.
TEST_F(RequestTest, NonBlockingCompletionReturnsFalseWhileNothingHasArrived) {
  fake->answers = {{{"", 0}, {"late"}}};
  ASSERT_EQ(Send("GET /n"), 0);
  EXPECT_FALSE(device()->CompleteRequest(false));
  EXPECT_TRUE(device()->Flags & TQDevice::PendingRequest);
  EXPECT_FALSE(device()->Flags & TQDevice::Held);
  EXPECT_TRUE(device()->CompleteRequest(false));
  EXPECT_EQ(g_done.response, "late");

  fake->answers = {{{"", 0}, {"", 0}, {"", 0}, {"later"}}};
  ASSERT_EQ(Send("GET /m"), 0);
  EXPECT_FALSE(device()->CompleteRequest(false));
  EXPECT_FALSE(device()->Flags & TQDevice::Held);
  EXPECT_EQ(Send("GET /after"), 0);  // waits through the pauses for the answer
  EXPECT_EQ(g_done.response, "later");
}

TEST_F(RequestTest, IdleCompletionCallsNothing) {
  fake->calls.clear();
  EXPECT_TRUE(device()->CompleteRequest(true));
  EXPECT_TRUE(fake->calls.empty());
  EXPECT_EQ(g_done.calls, 0);
}

TEST_F(RequestTest, FailedWriteClosesItsRequest) {
  fake->requestWrite = [](const std::string&, const std::string&, char* e) {
    return std::strcpy(e, "write failed"), -8;
  };
  EXPECT_EQ(Send("GET /w", OnDone, 5), -8);
  EXPECT_EQ(lastError, "write failed");
  EXPECT_EQ(fake->closes, 1);
  EXPECT_FALSE(device()->Flags & TQDevice::PendingRequest);
  EXPECT_EQ(device()->UserData, 5u);  // replaced by the failed request's
  fake->requestWrite = nullptr;
  fake->calls.clear();
  EXPECT_EQ(Send("GET /v"), 0);
  EXPECT_EQ(fake->calls, (Calls{"RequestOpen ROOT7", "RequestWrite"}));  // nothing to complete
  EXPECT_EQ(g_done.calls, 0);
}

TEST_F(RequestTest, FailedOpenClosesNothing) {
  fake->requestOpen = [](char* e) { return std::strcpy(e, "not connected"), -4; };
  EXPECT_EQ(Send("GET /o"), -4);
  EXPECT_EQ(lastError, "not connected");
  EXPECT_EQ(fake->closes, 0);
  EXPECT_FALSE(device()->Flags & TQDevice::PendingRequest);
}

TEST_F(RequestTest, FindDeviceKeepsOneObjectPerDescriptor) {
  TQDevice* a = TQDevice::FindDevice(7);
  EXPECT_EQ(TQDevice::FindDevice(7), a);
  EXPECT_NE(TQDevice::FindDevice(8), a);
  EXPECT_EQ(DeviceCacheSize(), 2u);
}

// A device that never ends its answer holds a request for at most RequestTimeoutMs.
TEST_F(RequestTest, CompletionGivesUpAfterTheTimeout) {
  fake->eofAfterScript = false;
  ASSERT_EQ(Send("GET /never", OnDone, 9), 0);
  const int64_t start = fake->now;
  EXPECT_EQ(Send("GET /next"), 0);
  EXPECT_GE(fake->now - start, RequestTimeoutMs);
  EXPECT_LE(fake->now - start, RequestTimeoutMs + 2 * kSleepStepMs);
  EXPECT_EQ(g_done.calls, 1);
  EXPECT_EQ(g_done.status, kStatusTimeout);
  EXPECT_EQ(g_done.error,
            "no end of the answer within " + std::to_string(RequestTimeoutMs) + " ms");
  EXPECT_EQ(fake->closes, 1);
  EXPECT_EQ(fake->opens, 2);
}

TEST_F(RequestTest, GiveUpComesWithTheThousandthMillisecond) {
  // An answer whose bytes come after this many empty reads, each followed by a 1 ms wait.
  constexpr int kLastStep = RequestTimeoutMs / kSleepStepMs;
  struct {
    int emptyReads;
    int32_t status;
  } cases[] = {{kLastStep - 1, 0}, {kLastStep, 0}, {kLastStep + 1, kStatusTimeout}};
  for (const auto& c : cases) {
    fake->answers = {fake::Script(static_cast<size_t>(c.emptyReads), {"", 0})};
    fake->answers.front().push_back({"HTTP/1.1 200 OK\r\n\r\n"});
    ASSERT_EQ(Send("GET /slow", OnDone), 0);
    EXPECT_TRUE(device()->CompleteRequest(true));
    EXPECT_EQ(g_done.status, c.status) << c.emptyReads << " empty reads";
  }
}

TEST_F(RequestTest, ReadsUpTo512BytesAPiece) {
  struct {
    fake::Read read;
    int32_t status;
    size_t kept;
  } cases[] = {{{std::string(512, 'a')}, 0, 512},
               {{"", 513}, kStatusIoError, 0},
               {{"", 600}, kStatusIoError, 0}};
  for (const auto& c : cases) {
    fake->answers = {{c.read}};
    ASSERT_EQ(Send("GET /piece", OnDone), 0);
    EXPECT_TRUE(device()->CompleteRequest(true));
    EXPECT_EQ(g_done.status, c.status);
    EXPECT_EQ(g_done.response.size(), c.kept);
  }
}

TEST_F(RequestTest, AFiveMegabyteAnswerIsReadToItsEnd) {
  fake->answers = {fake::Script(10240, {std::string(512, 'j')})};
  ASSERT_EQ(Send("GET /big", OnDone), 0);
  EXPECT_TRUE(device()->CompleteRequest(true));
  EXPECT_EQ(g_done.status, 0);
  EXPECT_EQ(g_done.response.size(), 5u << 20);
}

TEST_F(RequestTest, DevicePathsOfUpTo4096Bytes) {
  struct {
    int32_t needed;
    int32_t status;
  } cases[] = {
      {4096, 0}, {0, 0}, {4097, kStatusIoError}, {-1, kStatusIoError}, {INT32_MIN, kStatusIoError}};
  int32_t descriptor = 40;
  for (const auto& c : cases) {
    fake->paths[descriptor] = {"R", "/"};
    fake->pathNeeded = c.needed;
    std::string error;
    EXPECT_EQ(TQDevice::FindDevice(descriptor)->SendRequest("GET /p", nullptr, 0, error), c.status)
        << c.needed;
    if (c.status < 0) {
      EXPECT_EQ(error, "qapi.dll reported a device path of " + std::to_string(c.needed) + " bytes");
      EXPECT_EQ(fake::Count("GetDevicePath " + std::to_string(descriptor)),
                1);  // nothing allocated or asked
    }
    ++descriptor;
  }
}

TEST_F(RequestTest, ReadCountBeyondTheAreaIsAReadFailure) {
  fake->answers = {{{"", 600}}};
  ASSERT_EQ(Send("GET /big"), 0);
  EXPECT_TRUE(device()->CompleteRequest(true));
  EXPECT_EQ(g_done.status, kStatusIoError);
  EXPECT_EQ(g_done.error, "qapi.dll reported 600 bytes read into a 512-byte area");
  EXPECT_EQ(fake->closes, 1);
}

// A budget that ran out closes nothing: the device is held, looked at without waiting at
// each later write, and gets nothing new until its answer ends or its request times out.
TEST_F(RequestTest, ADeviceWhoseWaitRanOutIsHeldUntilItsAnswerEnds) {
  fake->answerLatencyMs = 300;
  ASSERT_EQ(Send("GET /first", OnDone, 1), 0);
  WaitDeadline spent(0);
  std::string error;
  fake->calls.clear();
  EXPECT_EQ(device()->SendRequest("GET /second", OnDone, 2, error, &spent), kStatusDeviceBusy);
  EXPECT_EQ(error, "the device has not answered its previous request yet");
  EXPECT_TRUE(device()->Flags & TQDevice::Held);
  EXPECT_TRUE(device()->Flags & TQDevice::PendingRequest);
  EXPECT_EQ(fake->closes, 0);
  EXPECT_EQ(device()->UserData, 1u);  // still the open request's
  // Held: later writes only look, even with time to wait, and send nothing.
  fake->now += 100;
  fake->calls.clear();
  EXPECT_EQ(Send("GET /third"), kStatusDeviceBusy);
  EXPECT_EQ(fake->calls, (Calls{"RequestReadNonBlock 512", "RequestEOF"}));
  // Its answer has come: read to its end, the new request goes out, and the device is
  // waited for again.
  fake->now += 200;
  EXPECT_EQ(Send("GET /fourth", OnDone, 4), 0);
  EXPECT_EQ(g_done.calls, 1);
  EXPECT_EQ(g_done.status, 0);
  EXPECT_EQ(g_done.userData, 1u);
  EXPECT_FALSE(device()->Flags & TQDevice::Held);
  const int64_t before = fake->now;
  EXPECT_EQ(Send("GET /fifth"), 0);
  EXPECT_EQ(fake->now - before, 300);  // waited for the fourth's answer
  EXPECT_EQ(fake->written.back(), "GET /fifth");
  EXPECT_EQ(fake->closedCut["ROOT7"], 0);
}

// A start write that the budget leaves unsent is kept: each later write to the device, after
// the wait it makes as always, sends the oldest kept one in its place, so they go out in
// their order and before anything else; a kept write that fails is lost alone and the next
// takes its turn.
TEST_F(RequestTest, WritesTheBudgetLeftUnsentAreKeptAndGoOutInLaterWritesPlaces) {
  fake->answerLatencyMs = 300;
  ASSERT_EQ(Send("GET /first"), 0);
  WaitDeadline spent(0);
  std::string error;
  for (const char* kept : {"GET /a", "GET /b", "GET /c"}) {
    EXPECT_EQ(device()->SendRequest(kept, nullptr, 0, error, &spent, Unsent::Kept), kStatusKept);
  }
  EXPECT_EQ(device()->KeptWrites(), 3u);
  EXPECT_EQ(Send("GET /colour"), kStatusDeviceBusy);  // held, and nothing has come yet
  EXPECT_EQ(lastError, "the device has not answered its previous request yet");
  EXPECT_EQ(fake->written, (Calls{"GET /first"}));
  // The answer has come: this write's turn carries the oldest kept write.
  fake->now += 300;
  EXPECT_EQ(Send("GET /colour"), kStatusDeviceBusy);
  EXPECT_EQ(lastError, "the device is still being sent the writes of the start");
  EXPECT_EQ(fake->written.back(), "GET /a");
  EXPECT_EQ(device()->KeptWrites(), 2u);
  // Waited for again: the next write waits for /a's answer as any write would.
  int64_t before = fake->now;
  EXPECT_EQ(Send("GET /colour"), kStatusDeviceBusy);
  EXPECT_EQ(fake->now - before, 300);
  EXPECT_EQ(fake->written.back(), "GET /b");
  // /c cannot be opened: it is lost, and the write's turn goes to what comes after it, here
  // the write itself.
  int opens = 0;
  fake->requestOpen = [&opens](char* e) { return ++opens == 1 ? (std::strcpy(e, "gone"), -8) : 0; };
  before = fake->now;
  EXPECT_EQ(Send("GET /colour"), 0);
  EXPECT_EQ(fake->now - before, 300);
  EXPECT_EQ(opens, 2);
  EXPECT_EQ(device()->KeptWrites(), 0u);
  EXPECT_EQ(fake->written, (Calls{"GET /first", "GET /a", "GET /b", "GET /colour"}));
  EXPECT_EQ(fake->closedCut["ROOT7"], 0);
}

// A device whose request reaches RequestTimeoutMs was silent, not slow: what it kept is
// dropped, and the write that comes goes out.
TEST_F(RequestTest, ATimeoutDropsWhatTheDeviceKept) {
  fake->eofAfterScript = false;  // no answer ever ends
  ASSERT_EQ(Send("GET /first"), 0);
  const int64_t opened = fake->now;
  WaitDeadline spent(0);
  std::string error;
  EXPECT_EQ(device()->SendRequest("GET /a", nullptr, 0, error, &spent, Unsent::Kept), kStatusKept);
  EXPECT_EQ(device()->KeptWrites(), 1u);
  fake->now = opened + RequestTimeoutMs;
  EXPECT_EQ(Send("GET /colour"), 0);
  EXPECT_EQ(device()->KeptWrites(), 0u);
  EXPECT_EQ(fake->written, (Calls{"GET /first", "GET /colour"}));
  EXPECT_EQ(fake->closedCut["ROOT7"], 1);
}

TEST_F(RequestTest, AHeldDevicesRequestIsClosedAtTheTimeoutAndTheNextGoesOut) {
  fake->eofAfterScript = false;  // no answer ever ends
  ASSERT_EQ(Send("GET /first", OnDone, 1), 0);
  const int64_t opened = fake->now;
  WaitDeadline spent(0);
  std::string error;
  EXPECT_EQ(device()->SendRequest("GET /second", OnDone, 2, error, &spent), kStatusDeviceBusy);
  fake->now = opened + RequestTimeoutMs - 1;
  EXPECT_EQ(Send("GET /third"), kStatusDeviceBusy);
  EXPECT_EQ(fake->closes, 0);
  fake->now = opened + RequestTimeoutMs;
  fake->calls.clear();
  EXPECT_EQ(Send("GET /fourth", OnDone, 4), 0);
  EXPECT_EQ(g_done.status, kStatusTimeout);
  EXPECT_EQ(g_done.userData, 1u);
  EXPECT_EQ(fake->closedCut["ROOT7"], 1);
  EXPECT_EQ(fake->written.back(), "GET /fourth");
  EXPECT_EQ(fake::Count("Sleep"), 0);
  // Still held: the next write does not wait for the fourth's answer either.
  EXPECT_TRUE(device()->Flags & TQDevice::Held);
  EXPECT_EQ(Send("GET /fifth"), kStatusDeviceBusy);
  EXPECT_EQ(fake->now, opened + RequestTimeoutMs);
}

TEST_F(RequestTest, AHeldDevicesAnswerThatKeepsComingIsReadAFewPiecesAWrite) {
  fake->streamingRoots = {"ROOT7"};
  ASSERT_EQ(Send("GET /first"), 0);
  WaitDeadline spent(0);
  std::string error;
  ASSERT_EQ(device()->SendRequest("GET /second", nullptr, 0, error, &spent), kStatusDeviceBusy);
  fake->calls.clear();
  const int64_t before = fake->now;
  EXPECT_EQ(Send("GET /third"), kStatusDeviceBusy);
  EXPECT_EQ(fake::Count("RequestReadNonBlock"), kPiecesPerTurn);
  EXPECT_EQ(fake->now - before, kPiecesPerTurn);  // a piece a millisecond
}

TEST_F(RequestTest, ABudgetEndsTheWaitBeforeTheRequestsOwnTimeout) {
  fake->answerLatencyMs = 500;
  ASSERT_EQ(Send("GET /first"), 0);
  WaitDeadline budget(200);
  const int64_t start = fake->now;
  std::string error;
  EXPECT_EQ(device()->SendRequest("GET /second", nullptr, 0, error, &budget), kStatusDeviceBusy);
  EXPECT_EQ(fake->now - start, 200);
  EXPECT_EQ(fake->closes, 0);
}

// Once a wait is over, an answer that has all come is still read to its end when at most
// kPiecesPastDeadline pieces of it are left; with one piece more the device is held.
// Past the wait, an answer is read kPiecesPastDeadline pieces further: the pieces counted are
// those that follow a piece once the wait is over, so a pause (during which the wait ran out)
// starts the count afresh.
TEST_F(RequestTest, AnAnswerThatHasAllComeIsReadToItsEndWithinThePiecesPastTheDeadline) {
  const fake::Read piece{std::string(512, 'a')}, nothing{};
  auto pieces = [&](int n) { return fake::Script(static_cast<size_t>(n), piece); };
  struct Row {
    const char* what;
    int64_t budgetMs;  // the callback's budget, from just before the second write
    fake::Script answer;
    bool readToItsEnd;
  };
  fake::Script paused = {piece, nothing, nothing};  // 2 ms without a piece: the budget runs out
  fake::Script pausedThen8 = paused, pausedThen9 = paused;
  for (const fake::Read& r : pieces(kPiecesPastDeadline)) pausedThen8.push_back(r);
  for (const fake::Read& r : pieces(kPiecesPastDeadline + 1)) pausedThen9.push_back(r);
  const Row rows[] = {
      {"8 pieces, all past the deadline", 0, pieces(kPiecesPastDeadline), true},
      {"9 pieces, all past the deadline", 0, pieces(kPiecesPastDeadline + 1), false},
      {"a piece, a pause across the deadline, then 8", 2, pausedThen8, true},
      {"a piece, a pause across the deadline, then 9", 2, pausedThen9, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    fake->answers = {row.answer};
    ASSERT_EQ(Send("GET /first"), 0);
    const int ended = g_done.calls;
    size_t bytes = 0;
    for (const fake::Read& r : row.answer) bytes += r.bytes.size();
    WaitDeadline budget(row.budgetMs);
    std::string error;
    const int32_t status = device()->SendRequest("GET /second", nullptr, 0, error, &budget);
    if (row.readToItsEnd) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(g_done.calls, ended + 1);
      EXPECT_EQ(g_done.response, std::string(bytes, 'a'));
      EXPECT_FALSE(device()->Flags & TQDevice::Held);
    } else {
      EXPECT_EQ(status, kStatusDeviceBusy);
      EXPECT_EQ(g_done.calls, ended);
      EXPECT_TRUE(device()->Flags & TQDevice::Held);
    }
    FreeApi();  // each row from a device that is waited for
    fake->registered = true;
  }
}

TEST_F(RequestTest, FreeApiWaitsForAHeldDevicesAnswer) {
  fake->answerLatencyMs = 600;
  ASSERT_EQ(Send("GET /first"), 0);
  WaitDeadline spent(0);
  std::string error;
  ASSERT_EQ(device()->SendRequest("GET /second", nullptr, 0, error, &spent), kStatusDeviceBusy);
  FreeApi();
  EXPECT_EQ(g_done.status, 0);
  EXPECT_EQ(fake->closedComplete["ROOT7"], 1);
  EXPECT_EQ(fake->closedCut["ROOT7"], 0);
  EXPECT_FALSE(device()->Flags & TQDevice::Held);  // a new start waits for every device
}

TEST_F(RequestTest, FreeApiEndsOpenRequestsWithinOneDeadlineAndForgetsPaths) {
  fake->paths[8] = {"ROOT8", "/bySerial/X/"};
  fake->eofAfterScript = false;  // neither device ever ends its answer
  std::string error;
  ASSERT_EQ(TQDevice::FindDevice(7)->SendRequest("GET /a", OnDone, 1, error), 0);
  ASSERT_EQ(TQDevice::FindDevice(8)->SendRequest("GET /b", OnDone, 2, error), 0);
  const int64_t start = fake->now;
  FreeApi();
  EXPECT_LE(fake->now - start, RequestTimeoutMs + 2 * kSleepStepMs);  // one deadline for both
  EXPECT_EQ(g_done.calls, 2);
  EXPECT_EQ(fake->closes, 2);
  EXPECT_EQ(fake->calls.back(), "FreeAPI");
  for (int32_t d : {7, 8}) {
    EXPECT_FALSE(TQDevice::FindDevice(d)->Flags & TQDevice::PendingRequest);
    EXPECT_FALSE(TQDevice::FindDevice(d)->PathKnown);
  }
  // After a new start the path is asked for afresh.
  fake->calls.clear();
  fake->eofAfterScript = true;
  ASSERT_EQ(TQDevice::FindDevice(8)->SendRequest("GET /c", nullptr, 0, error), 0);
  EXPECT_EQ(fake::Count("GetDevicePath"), 2);
}

TEST_F(RequestTest, FreeApiReadsAnswersThatDoEnd) {
  fake->answers = {{{"HTTP/1.1 200 OK\r\n\r\n"}}};
  ASSERT_EQ(Send("GET /ok"), 0);
  FreeApi();
  EXPECT_EQ(g_done.status, 0);
  EXPECT_EQ(g_done.response, "HTTP/1.1 200 OK\r\n\r\n");
  // A long answer that has all come is read in turns without a pause.
  fake->answers = {fake::Script(10 * kPiecesPerTurn, {std::string(512, 'l')})};
  ASSERT_EQ(Send("GET /long"), 0);
  fake->calls.clear();
  FreeApi();
  EXPECT_EQ(g_done.response.size(), 10u * kPiecesPerTurn * 512);
  EXPECT_EQ(fake::Count("Sleep"), 0);
}

int64_t StoppedClock() { return 5; }

// With both clocks standing still, an answer that keeps coming ends the waits at the piece
// limit, and all the waits of one budget together read no more than that.
TEST_F(RequestTest, WithBothClocksStoppedAStreamingAnswerEndsTheBudgetAtThePieceLimit) {
  SetSystemClock(StoppedClock);
  QApiTable table = fake::Table();
  table.GetTickCount = [] { return int64_t{5}; };
  SetNativeApi(table);
  fake->paths[8] = {"ROOT8", "/"};
  fake->streamingRoots = {"ROOT7", "ROOT8"};
  std::string error;
  ASSERT_EQ(TQDevice::FindDevice(7)->SendRequest("GET /a", nullptr, 0, error), 0);
  ASSERT_EQ(TQDevice::FindDevice(8)->SendRequest("GET /b", nullptr, 0, error), 0);
  fake->calls.clear();
  WaitDeadline budget(RequestTimeoutMs);
  TQDevice::FindDevice(7)->SendRequest("GET /c", nullptr, 0, error, &budget);
  TQDevice::FindDevice(8)->SendRequest("GET /d", nullptr, 0, error, &budget);
  // kMaxPieces within the budget; past it, each answer is read on until the kPiecesPastDeadline-th
  // look finds the budget over: 7 more pieces of the first answer, and of the second its first
  // piece (read before any look) and 7 more.
  EXPECT_EQ(fake::Count("RequestReadNonBlock"), kMaxPieces + 2 * kPiecesPastDeadline - 1);
  SetSystemClock(nullptr);
}

}  // namespace
}  // namespace quarn

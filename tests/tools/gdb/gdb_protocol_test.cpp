// The Remote Serial Protocol layer: framing on its own, then raw packets through the real
// packet handler, bytes in and bytes out, as a client would see them on the wire.
#include <gtest/gtest.h>

#include <string>

#include "shell/rom_image.h"
#include "support/rom_fixture.h"
#include "tests/tools/gdb/target_fixture.h"
#include "tools/gdb/gdb_commands.h"
#include "tools/gdb/gdb_connection.h"
#include "tools/gdb/gdb_packet.h"

namespace {

using namespace std::string_literals;

std::string frame(const std::string& payload) {
    static char out[framed_capacity];
    size_t length = frame_packet(reinterpret_cast<const uint8_t*>(payload.data()), payload.size(), out);
    return std::string(out, length);
}

// ---- Framing ----

struct frame_case {
    std::string payload;
    std::string wire;
};

TEST(GdbFraming, EscapesAndCompressesAsTheProtocolSays) {
    const frame_case cases[] = {
        {"OK", "$OK#9a"},
        {"", "$#00"},
        {"000", "$000#90"},                   // too short to gain from a run
        {"0000", "$0* #7a"},                  // '0' and 3 more
        {"0000000", "$0*\"0#ac"},             // 6 more would read as '#': 5 and a plain one
        {"00000000", "$0*\"00#dc"},           // 7 more would read as '$'
        {"000000000", "$0*%#7f"},             // 8 more
        {std::string(100, 'x'), "$x*~xx#10"}, // the longest run, then the rest
        {"a#b$c}d*", "$a}\x03"
                     "b}\x04"
                     "c}]d}\n#ec"},           // each special character escaped
        {"####", "$}\x03}\x03}\x03}\x03#00"}, // escaped characters are never run-length coded
    };
    for (const frame_case& c : cases)
        EXPECT_EQ(frame(c.payload), c.wire) << c.payload;
}

TEST(GdbFraming, EveryRunOfEveryKindOfCharacterSurvivesTheRoundTrip) {
    static packet_receiver receiver;
    for (char c : {'0', 'f', '#', '$', '}', '*', ' ', '\x03', '~'}) {
        for (size_t length = 1; length <= 200; ++length) {
            std::string payload = "m" + std::string(length, c) + "q";
            std::string wire = frame(payload);
            reset_receiver(receiver);
            receive_event last = receive_nothing;
            for (char byte : wire)
                last = receive_byte(receiver, static_cast<uint8_t>(byte));
            ASSERT_EQ(last, receive_packet) << int(c) << " x " << length;
            ASSERT_EQ(std::string(reinterpret_cast<char*>(receiver.payload), receiver.payload_length),
                      payload)
                << int(c) << " x " << length;
        }
    }
}

// ---- Packets through the handler ----

std::string wire_out;
void collect(const char* data, size_t length) {
    wire_out.append(data, length);
}

class gdb_packets : public target_test {
  protected:
    void SetUp() override {
        target_test::SetUp();
        wire_out.clear();
        open_connection(session, handle_packet, collect);
    }

    // Everything the stub writes back for the bytes from the client.
    std::string exchange(const std::string& input) {
        wire_out.clear();
        feed_connection(session, reinterpret_cast<const uint8_t*>(input.data()), input.size());
        return wire_out;
    }

    static connection session;
};

connection gdb_packets::session;

struct packet_case {
    const char* name;
    std::string input;
    std::string output;
};

// A packet as written, checksum over its raw characters, without the framer's limit or encoding.
std::string raw_packet(const std::string& body) {
    char sum[4];
    std::snprintf(sum, sizeof sum, "#%02x",
                  packet_checksum(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
    return "$" + body + sum;
}

std::string runs_of_zeros(int runs) {
    std::string text;
    for (int i = 0; i < runs; ++i)
        text += "0*~";
    return text;
}

const packet_case packet_cases[] = {
    {"AckedAndAnswered", "$?#3f", "+$T05#b9"},
    {"BadChecksumIsRefused", "$?#00", "-"},
    {"NonHexadecimalChecksumIsRefused", "$?#zz", "-"},
    {"ResentPacketAfterARefusal", "$?#00$?#3f", "-+$T05#b9"},
    {"TruncatedPacketWaitsForTheRest", "$?#3", ""},
    {"StartInsideAPacketBeginsAgain", "$qSupp$?#3f", "+$T05#b9"},
    {"NakResendsTheLastReply", "$?#3f-", "+$T05#b9$T05#b9"},
    {"AcksInterruptsAndNoiseBetweenPacketsAreIgnored", "+\x03xyz+$?#3f", "+$T05#b9"},
    {"UnknownPacketGetsTheEmptyReply", "$qFoo#95", "+$#00"},
    {"HardwareBreakpointsAreNotOffered", "$Z1,a4000040,4#d0", "+$#00"},
    {"BreakpointInsertedRemovedAndRemovedAgain", "$Z0,a4000040,4#cf$z0,a4000040,4#ef$z0,a4000040,4#ef",
     "+$OK#9a+$OK#9a+$E01#a6"},
    {"RunLengthEncodedWriteThenCompressedRead", "$Ma0000100,2:7* #18$ma0000100,2#7d", "+$OK#9a+$7* #81"},
    {"EscapedBinaryWrite", "$Xa0000100,4:}\x03}\x04}]}\n#06$ma0000100,4#7f", "+$OK#9a+$23247d2a#f9"},
    {"UnmappedReadIsAnError", "$m80400000,4#59", "+$E01#a6"},
    {"ReadEndsAtTheEdgeOfTheMap", "$m803ffffe,4#65", "+$0* #7a"},
    {"CartridgeIsNotWritable", "$Mb0000000,1:00#f6", "+$E01#a6"},
    {"MalformedRegisterNumberIsAnError", "$pzz#64", "+$E01#a6"},
    {"PcWriteReadsBackSignExtended", "$P25=ffffffffa4000100#da$p25#d7", "+$OK#9a+$f*\"ffa4000100#34"},
    {"SupportedFeatures", "$qSupported:swbreak+#8b",
     "+$PacketSize=1000;qXfer:features:read+;swbreak+;vContSupported+#57"},
    {"OneThread", "$qC#b4$qfThreadInfo#bb$qsThreadInfo#c8$qAttached#8f$Hg0#df$T1#85",
     "+$QC1#c5+$m1#9e+$l#6c+$1#31+$OK#9a+$OK#9a"},
    {"ResumeActions", "$vCont?#49", "+$vCont;c;C;s;S#62"},
    {"DetachAnswersAndEndsTheSession", "$D#44$?#3f", "+$OK#9a"},
    {"KillEndsTheSessionWithoutAReply", "$k#6b$?#3f", "+"},
    {"OversizePacketIsRefusedAndTheNextOneServed", raw_packet("m" + std::string(4096, '0')) + "$?#3f",
     "+$E01#a6+$T05#b9"},
    {"RunLengthCannotExpandPastTheLimit", raw_packet("Ma0000100,800:" + runs_of_zeros(50)), "+$E01#a6"},
};

class packet_table : public gdb_packets, public ::testing::WithParamInterface<packet_case> {};

TEST_P(packet_table, RepliesAsTheCaseSays) {
    EXPECT_EQ(exchange(GetParam().input), GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(GdbPackets, packet_table, ::testing::ValuesIn(packet_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Strips the ack and decodes the one reply the stub sent.
std::string reply_payload(const std::string& wire) {
    static packet_receiver receiver;
    reset_receiver(receiver);
    for (char byte : wire) {
        if (receive_byte(receiver, static_cast<uint8_t>(byte)) == receive_packet)
            return std::string(reinterpret_cast<char*>(receiver.payload), receiver.payload_length);
    }
    return "(no reply)";
}

TEST_F(gdb_packets, AllRegistersInGdbOrderAndWrittenBack) {
    std::string registers = reply_payload(exchange("$g#67"));
    ASSERT_EQ(registers.size(), 72u * 16);
    EXPECT_EQ(registers.substr(29 * 16, 16), "00000000a4001ffc"); // sp
    EXPECT_EQ(registers.substr(32 * 16, 16), "0000000034000000"); // status
    EXPECT_EQ(registers.substr(37 * 16, 16), "ffffffffa4000040"); // pc
    registers.replace(8 * 16, 16, "0000000000000005");            // t0
    std::string packet = "G" + registers;
    EXPECT_EQ(exchange(frame(packet)), "+$OK#9a");
    EXPECT_EQ(reply_payload(exchange(frame("p8"))), "0000000000000005");
    EXPECT_EQ(reply_payload(exchange(frame("G123"))), "E01") << "a partial register is refused";
}

TEST_F(gdb_packets, TargetDescriptionComesInSlicesThatAddUp) {
    std::string whole;
    for (int slice = 0; slice < 20; ++slice) {
        char request[64];
        std::snprintf(request, sizeof request, "qXfer:features:read:target.xml:%zx,100", whole.size());
        std::string reply = reply_payload(exchange(frame(request)));
        ASSERT_FALSE(reply.empty());
        whole += reply.substr(1);
        if (reply[0] == 'l') break;
        ASSERT_EQ(reply[0], 'm');
    }
    EXPECT_EQ(whole.rfind("<?xml", 0), 0u);
    EXPECT_NE(whole.find("org.gnu.gdb.mips.fpu"), std::string::npos);
    EXPECT_EQ(whole.substr(whole.size() - 10), "</target>\n");
    EXPECT_EQ(reply_payload(exchange(frame("qXfer:features:read:other.xml:0,100"))), "E00");
}

TEST_F(gdb_packets, StepAndContinueAnswerWithStopReplies) {
    put_words(boot(0), {0x00000000, 0x00000000, 0x0000000D, 0x0000000C}); // NOP, NOP, BREAK, SYSCALL
    EXPECT_EQ(reply_payload(exchange("$s#73")), "T05");
    EXPECT_EQ(reply_payload(exchange(frame("Z0,a4000048,4"))), "OK");
    EXPECT_EQ(reply_payload(exchange(frame("vCont;c:1"))), "T05swbreak:;");
    EXPECT_EQ(reply_payload(exchange("$?#3f")), "T05swbreak:;") << "? repeats the last stop";
    EXPECT_EQ(reply_payload(exchange(frame("z0,a4000048,4"))), "OK");
    EXPECT_EQ(reply_payload(exchange(frame("vCont;s:1;c"))), "T05") << "a step over the BREAK";
    EXPECT_EQ(reply_payload(exchange("$c#63")), "T04") << "the SYSCALL";
    put_words(boot(4), {0x3C08A000, 0xAD091000}); // LUI t0,0xA000; SW t1,0x1000(t0)
    EXPECT_EQ(reply_payload(exchange(frame("Z2,80001000,4"))), "OK");
    EXPECT_EQ(reply_payload(exchange("$c#63")), "T05watch:80001000;");
    EXPECT_EQ(reply_payload(exchange(frame("z2,80001000,4"))), "OK");
    EXPECT_EQ(reply_payload(exchange(frame("Z0,a4000044,4"))), "OK");
    EXPECT_EQ(reply_payload(exchange(frame("ca4000040"))), "T05swbreak:;") << "c at an address resumes there";
    EXPECT_EQ(reply_payload(exchange(frame("p25"))), "ffffffffa4000044");
}

TEST(GdbCartridge, ReadsThroughTheImage) {
    reset_machine_for_test();
    temp_file rom(rom_image_fixture::with_header(), false);
    ASSERT_EQ(open_rom_image(rom.path().c_str()), nullptr);
    static reply_buffer reply;
    reply.length = 0;
    const std::string packet = "mb0000000,4";
    handle_packet(reinterpret_cast<const uint8_t*>(packet.data()), packet.size(), reply);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(reply.data), reply.length), "80371240");
    reset_machine_for_test();
}

} // namespace

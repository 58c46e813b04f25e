// ByteArray: write and read back a 1 KiB mixed record (a header of integers and floats, a
// length-prefixed text and a counted block, as the script-pack and map-data readers see them).
// Target: under 200 ns for the round trip.
#include <benchmark/benchmark.h>

#include <string>

#include "core/ByteArray.h"

namespace {

void BM_ByteArrayMixedRecord(benchmark::State& state) {
    Framework::ByteArray buffer(2048);
    const std::string path(400, 'p');
    const Framework::ByteArray::Bytes block(540, 0x5A);
    for (auto _ : state) {
        buffer.SetPostion(0);
        for (int i = 0; i < 4; ++i) buffer.WriteInt(i * 1000003);
        for (int i = 0; i < 4; ++i) buffer.WriteFloat(0.5f * static_cast<float>(i));
        buffer.WriteShort(-12);
        buffer.WriteUShort(65000);
        buffer.WriteDouble(3.25);
        buffer.WriteDouble(-1e9);
        buffer.WriteByte(7);
        buffer.WriteBoolean(true);
        buffer.WriteString(path);
        buffer.WriteBytes(block, static_cast<int>(block.size()), true);

        buffer.SetPostion(0);
        std::int64_t sum = 0;
        for (int i = 0; i < 4; ++i) sum += buffer.ReadInt();
        float f = 0;
        for (int i = 0; i < 4; ++i) f += buffer.ReadFloat();
        sum += buffer.ReadShort() + buffer.ReadUShort();
        double d = buffer.ReadDouble() + buffer.ReadDouble();
        sum += buffer.ReadByte() + (buffer.ReadBoolean() ? 1 : 0);
        std::string text = buffer.ReadString();
        Framework::ByteArray counted = buffer.ReadBytes();
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(f);
        benchmark::DoNotOptimize(d);
        benchmark::DoNotOptimize(text.data());
        benchmark::DoNotOptimize(counted.Length());
    }
    state.SetBytesProcessed(state.iterations() * buffer.Length());
    state.counters["record_bytes"] = buffer.Length();
}

}  // namespace

BENCHMARK(BM_ByteArrayMixedRecord);

BENCHMARK_MAIN();

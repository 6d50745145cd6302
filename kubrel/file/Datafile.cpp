/*
 * Feeds text to parsers character by character, from a file or from a string in memory. open and
 * read_from_string fill the current buffer from its start; get_char, in the header, walks through
 * it and calls shift_buffer at the half-way mark, and read_block fetches new bytes from the source
 * of that buffer. Each buffer keeps its own position and source, so a string can be read in the
 * middle of a file and the file resumed afterwards. Recordings and the look-ahead follow the read
 * position, so code that moves it must keep them in step.
 */
#include "file/Datafile.h"

#include "process/work_meter.h"
#include "file/printable_text.h"

#include <cassert>
#include <cstring>
#include <iostream>

DatafileBuffer::DatafileBuffer()
    : data(new char[Datafile::buffer_size]), position(0), source(nullptr), source_left(0)
{
    // Makes a buffer that was never filled read as the end of the text; the other bytes are
    // uninitialised.
    data[0] = 0;
}

DatafileBuffer::~DatafileBuffer()
{
    delete[] data;
}

void DatafileBuffer::keep_unread()
{
    int unread = Datafile::buffer_size - position;
    // memmove because the ranges overlap when position is below 512: from 100, bytes 100 to 1023
    // move to 0 to 923.
    std::memmove(data, data + position, unread);
    position = unread;
}

Datafile::Datafile() : line_number(1), current_buffer(new DatafileBuffer), current_char(' ') {}

Datafile::~Datafile()
{
    close();
    // Buffers that were pushed and never popped are still owned here.
    for (DatafileBuffer* buffer : buffer_stack)
        delete buffer;
    delete current_buffer;
}

int Datafile::open(const char* name)
{
    assert(name);
    if (!name)
        name = "";
    // Binary mode keeps byte offsets exact for the tellg and seekg of the look-ahead; read_line
    // removes the '\r' that therefore stays in the text.
    std::ifstream::open(name, std::ios::in | std::ios::binary);
    file_name = name;
    precision(12);
    int ok = is_open() ? 1 : 0;
    if (ok) {
        text_bytes = 0;
        text_ended_ = false;
        current_buffer->source = nullptr;
        current_buffer->source_left = 0;
        fill_buffer();
    }
    current_char = ' ';
    return ok;
}

int Datafile::open(const std::string& name)
{
    return open(name.c_str());
}

void Datafile::set_file_name(const std::string& name)
{
    file_name = name;
}

void Datafile::start_reading() {}

void Datafile::fill_buffer()
{
    current_buffer->position = 0;
    read_block(current_buffer->data, buffer_size);
}

void Datafile::count_text_bytes(const char* read, int count)
{
    if (text_ended_)
        return;
    // Bytes from the first 0 on are not text: a block of 1024 with a 0 at index 300 adds 300, and
    // later blocks add nothing.
    const void* end = std::memchr(read, 0, static_cast<std::size_t>(count));
    int64_t bytes = end ? static_cast<const char*>(end) - read : count;
    text_ended_ = end != nullptr;
    text_bytes += bytes;
    meter_bytes_read(bytes);
}

void Datafile::read_block(char* destination, int count)
{
    DatafileBuffer* b = current_buffer;
    int got;
    // source stays non-null when it is used up, so a finished string ends with a 0 instead of
    // running on into the file.
    if (b->source) {
        got = count < b->source_left ? count : b->source_left;
        std::memcpy(destination, b->source, got);
        b->source += got;
        b->source_left -= got;
    } else {
        // A short read puts the stream in its fail state. Later reads then take nothing, gcount is
        // 0, and the 0 goes to the very start of destination.
        std::ifstream::read(destination, count);
        got = static_cast<int>(gcount());
        count_text_bytes(destination, got);
    }
    // A 0 byte read ends the text like the end of the input does.
    if (got < count && !std::memchr(destination, 0, got))
        destination[got] = 0;
}

void Datafile::shift_buffer()
{
    DatafileBuffer* b = current_buffer;
    if (b->position <= 1)
        return;
    // Only the first refill saves: a second one would overwrite the state from the start of the
    // look-ahead with a later one.
    if (look_ahead_.active && !look_ahead_.refilled) {
        // Keep what the refill discards, so the look-ahead can be undone.
        look_ahead_.refilled = true;
        look_ahead_.data.assign(b->data, b->data + buffer_size);
        look_ahead_.source = b->source;
        look_ahead_.source_left = b->source_left;
        // On a failed stream tellg gives no position, and none is needed, as the refill then takes
        // nothing from the file.
        look_ahead_.stream_seekable = !b->source && !fail();
        if (look_ahead_.stream_seekable) {
            look_ahead_.stream_position = tellg();
            look_ahead_.stream_seekable = look_ahead_.stream_position != std::streampos(-1);
        }
    }
    // At position 512 the upper 512 bytes move down and position stays 512, now as the place to
    // append; read_block fills 512 to 1023 before position returns to 0.
    b->keep_unread();
    read_block(b->data + b->position, buffer_size - b->position);
    b->position = 0;
}

// Needs an open recording, since back() on an empty vector is undefined; get_char checks this
// first.
void Datafile::record(int c)
{
    if (recording_active.back() > 0) {
        recordings.back()->push_back(static_cast<char>(c));
        recorded_lengths.back()++;
    }
}

void Datafile::take_characters(int count)
{
    DatafileBuffer* b = current_buffer;
    const char* text = b->data + b->position;
    for (int i = 0; i < count; i++)
        line_number += text[i] == '\n';
    if (!recordings.empty() && recording_active.back() > 0) {
        recordings.back()->append(text, static_cast<size_t>(count));
        recorded_lengths.back() += count;
    }
    b->position += count;
    // The signed cast matches get_char, so byte 0xE9 gives -23 by either route.
    current_char = static_cast<signed char>(text[count - 1]);
}

void Datafile::move_back_slowly()
{
    DatafileBuffer* b = current_buffer;
    if (b->position == 0) {
        report_location(0);
        std::cout << "attempt to move back in buffer at start of buffer" << std::endl;
        return;
    }
    b->position--;
    // The length test protects what the string held before the recording began.
    if (!recordings.empty() && recording_active.back() > 0 && recorded_lengths.back() > 0) {
        recordings.back()->pop_back();
        recorded_lengths.back()--;
    }
    // position has already been lowered, so this is the character being unread.
    if (b->data[b->position] == '\n')
        line_number--;
}

void Datafile::read_line(char* buffer, int max)
{
    assert(max >= 1);
    if (max < 1)
        return;
    int i = 0;
    int c;
    // At the end of the text get_char keeps returning 0 and the loop runs on to max, so buffer
    // needs max bytes even for a short last line.
    do {
        c = get_char();
        buffer[i++] = static_cast<char>(c);
    } while (i < max && c != '\n');
    // For "ab\r\n" i is 4: index 3, the '\n', becomes 0 and then index 2, the '\r', leaving "ab".
    buffer[i - 1] = 0;
    if (i >= 2 && buffer[i - 2] == '\r')
        buffer[i - 2] = 0;
}

void Datafile::read_line(std::string& line, int max)
{
    if (max < 1) {
        line.clear();
        return;
    }
    std::vector<char> buffer(max);
    read_line(buffer.data(), max);
    line = buffer.data();
}

int Datafile::skip_line()
{
    int c;
    // The test for 0 is needed because the end of the text repeats forever.
    do {
        c = get_char();
    } while (c != '\n' && c != 0);
    current_char = c;
    return c;
}

// Overwrites the current buffer, so call push_buffer first if its unread text is still wanted.
void Datafile::read_from_string(const char* text)
{
    current_buffer->source = text;
    current_buffer->source_left = static_cast<int>(std::strlen(text));
    fill_buffer();
    current_char = ' ';
}

void Datafile::push_buffer()
{
    buffer_stack.push_back(current_buffer);
    current_buffer = new DatafileBuffer;
}

void Datafile::pop_buffer()
{
    if (buffer_stack.empty()) {
        std::cout << "Datafile::pop_buffer error: buffer stack is empty" << std::endl;
        return;
    }
    delete current_buffer;
    current_buffer = buffer_stack.back();
    buffer_stack.pop_back();
}

void Datafile::start_recording(std::string* target)
{
    recordings.push_back(target);
    recorded_lengths.push_back(0);
    recording_active.push_back(1);
}

void Datafile::pause_recording()
{
    if (!recording_active.empty())
        recording_active.back()--;
}

void Datafile::resume_recording()
{
    // The cap at 1 makes a surplus resume harmless; at 2, the next pause would only bring the
    // count back to 1 and recording would go on.
    if (!recording_active.empty() && recording_active.back() < 1)
        recording_active.back()++;
}

void Datafile::end_recording()
{
    int i = static_cast<int>(recordings.size()) - 1;
    assert(i >= 0);
    if (i < 0)
        return;
    // An active enclosing recording takes what the inner one recorded (not
    // what its string held before); a paused one takes nothing.
    if (i > 0 && recording_active[i - 1] > 0) {
        const std::string& inner = *recordings[i];
        // With "xyabc" in the inner string and a recorded length of 3, the append starts at index
        // 2 and passes on "abc".
        size_t length = static_cast<size_t>(recorded_lengths[i]);
        recordings[i - 1]->append(inner, inner.size() - length, length);
        recorded_lengths[i - 1] += recorded_lengths[i];
    }
    recordings.pop_back();
    recorded_lengths.pop_back();
    recording_active.pop_back();
}

void Datafile::report_location(int warning)
{
    std::cout << (warning ? "  Warning" : "  Error") << " in " << printable_text(file_name) << " at line "
              << line_number << ":" << std::endl
              << "    ";
}

// There is one set of saved state, and end_look_ahead restores it into whatever current_buffer is
// then, so buffers must not be pushed or popped in between.
void Datafile::begin_look_ahead()
{
    assert(!look_ahead_.active);
    look_ahead_.active = true;
    look_ahead_.refilled = false;
    look_ahead_.position = current_buffer->position;
    look_ahead_.line_number = line_number;
    look_ahead_.current_char = current_char;
    look_ahead_.recorded_length = recordings.empty() ? -1 : recorded_lengths.back();
}

void Datafile::end_look_ahead()
{
    assert(look_ahead_.active);
    DatafileBuffer* b = current_buffer;
    if (look_ahead_.refilled) {
        std::memcpy(b->data, look_ahead_.data.data(), buffer_size);
        b->source = look_ahead_.source;
        b->source_left = look_ahead_.source_left;
        if (look_ahead_.stream_seekable) {
            // The refill may have reached the end of the file and set the fail state, in which
            // seekg would do nothing.
            clear();
            seekg(look_ahead_.stream_position);
        }
    }
    b->position = look_ahead_.position;
    line_number = look_ahead_.line_number;
    current_char = look_ahead_.current_char;
    if (!recordings.empty() && look_ahead_.recorded_length >= 0 &&
        recorded_lengths.back() > look_ahead_.recorded_length) {
        std::string* target = recordings.back();
        // Cuts only what was added since: a recorded length of 5 at the start and 8 now removes
        // the last 3 characters.
        target->resize(target->size() - (recorded_lengths.back() - look_ahead_.recorded_length));
        recorded_lengths.back() = look_ahead_.recorded_length;
    }
    look_ahead_.active = false;
}

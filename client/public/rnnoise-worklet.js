// Noise-suppression worklet (`rnnoise-processor`), run on the audio rendering thread.
//
// It cuts the microphone signal into frames of 480 samples (10 ms at 48 kHz), sends each frame to
// the main thread, where RNNoise denoises it, and plays the answers back in strict frame order.
// A frame whose answer has not come back by the time two further frames have been captured plays
// unprocessed; answers for frames already played are dropped; with six frames waiting for the
// main thread, further frames pass through unprocessed until answers come back.
//
// Messages on the node's port:
//   main -> worklet  { type: 'toggle', enabled }       switch processing on or off
//   worklet -> main  { type: 'process', id, buffer }   a frame to denoise (buffer transferred)
//   main -> worklet  { type: 'processed', id, buffer } the denoised frame with the same id

const FRAME_SIZE = 480;
const TARGET_DELAY_FRAMES = 2;
const MAX_PENDING_FRAMES = 6;

/** A received frame as 480 floats, or null when it has any other shape. */
function frameFrom(buffer) {
  let frame = null;
  if (buffer instanceof Float32Array) frame = buffer;
  else if (buffer instanceof ArrayBuffer && buffer.byteLength === FRAME_SIZE * 4) frame = new Float32Array(buffer);
  return frame !== null && frame.length === FRAME_SIZE ? frame : null;
}

class RnnoiseProcessor extends AudioWorkletProcessor {
  constructor() {
    super();
    this.inputBuffer = new Float32Array(FRAME_SIZE);
    this.inputFill = 0;
    this.current = null;
    this.readPosition = 0;
    this.enabled = true;
    this.pending = 0;
    this.nextInputId = 0;
    this.nextOutputId = 0;
    /** id -> the unprocessed copy of a frame sent to the main thread */
    this.fallbackFrames = new Map();
    /** id -> the frame to play in that slot */
    this.readyFrames = new Map();
    this.port.onmessage = (event) => this.receive(event.data);
  }

  receive(message) {
    if (message === null || typeof message !== 'object') return;
    if (message.type === 'toggle') {
      this.enabled = message.enabled === true;
      return;
    }
    if (message.type !== 'processed') return;
    const id = message.id;
    this.pending = Math.max(0, this.pending - 1);
    // Too late (its slot has played), never sent, or not a frame: the slot keeps its unprocessed copy.
    if (typeof id !== 'number' || id < this.nextOutputId || !this.fallbackFrames.has(id)) return;
    const frame = frameFrom(message.buffer);
    if (frame === null) return;
    this.readyFrames.set(id, frame);
    this.fallbackFrames.delete(id);
  }

  queueInputFrame(samples) {
    const id = this.nextInputId;
    this.nextInputId += 1;
    const frame = samples.slice();
    if (!this.enabled || this.pending >= MAX_PENDING_FRAMES) {
      this.readyFrames.set(id, frame);
      return;
    }
    this.fallbackFrames.set(id, frame);
    const copy = frame.slice();
    this.port.postMessage({ type: 'process', id, buffer: copy }, [copy.buffer]);
    this.pending += 1;
  }

  loadOutputFrame() {
    if (this.current !== null && this.readPosition < this.current.length) return;
    const id = this.nextOutputId;
    const ahead = this.nextInputId - id;
    let frame = this.readyFrames.get(id);
    if (frame === undefined && ahead > TARGET_DELAY_FRAMES) frame = this.fallbackFrames.get(id);
    if (frame === undefined) {
      this.current = null;
      return;
    }
    this.readyFrames.delete(id);
    this.fallbackFrames.delete(id);
    this.current = frame;
    this.readPosition = 0;
    this.nextOutputId = id + 1;
  }

  process(inputs, outputs) {
    const input = inputs[0] && inputs[0][0];
    const output = outputs[0] && outputs[0][0];
    if (!input || !output) return true;
    const length = Math.min(input.length, output.length);
    for (let i = 0; i < length; i += 1) {
      this.loadOutputFrame();
      output[i] = this.current === null ? 0 : this.current[this.readPosition++];
      this.inputBuffer[this.inputFill++] = input[i];
      if (this.inputFill === FRAME_SIZE) {
        this.queueInputFrame(this.inputBuffer);
        this.inputFill = 0;
      }
    }
    return true;
  }
}

registerProcessor('rnnoise-processor', RnnoiseProcessor);

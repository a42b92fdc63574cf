import { Copy, RefreshCw } from "lucide-react";
import { useState } from "react";
import { Label, Slider, SliderOutput, SliderThumb, SliderTrack } from "react-aria-components";
import { Button, Checkbox, RadioGroup, StrengthMeter, Switch } from "../components";
import { useCopy } from "../feedback/copy";
import { generatePassword, generatorBitsText } from "../items/item-actions";
import {
  changeControls,
  classLocked,
  DEFAULT_CONTROLS,
  LENGTH_RANGE,
  SEPARATORS,
  settingsOf,
  WORDS_RANGE,
  type ClassName,
  type ControlChange,
  type GeneratorControls,
} from "./generator-controls";
import "./generator.css";

// Kept while the window lives, so the generator opens as it was left.
let lastControls: GeneratorControls = DEFAULT_CONTROLS;

const CLASS_LABELS: Record<ClassName, string> = {
  upper: "Uppercase letters (A–Z)",
  lower: "Lowercase letters (a–z)",
  digits: "Digits (0–9)",
  symbols: "Symbols (!@#$…)",
};

export function GeneratorView() {
  const copy = useCopy();
  const [controls, setControls] = useState(lastControls);
  const [value, setValue] = useState(() => generatePassword(settingsOf(lastControls)));
  const settings = settingsOf(controls);

  // Every change of the settings makes a new value.
  const change = (next: ControlChange) => {
    const changed = changeControls(controls, next);
    if (changed === controls) return;
    lastControls = changed;
    setControls(changed);
    setValue(generatePassword(settingsOf(changed)));
  };
  const passphrase = controls.kind === "passphrase";

  return (
    <section className="generator" aria-labelledby="generator-title">
      <h2 id="generator-title">Password generator</h2>

      <div className="generator-result">
        <output className="generator-value mono" aria-live="polite" aria-label="Generated password">
          {value}
        </output>
        <StrengthMeter password={value} />
        <p className="field-hint">{generatorBitsText(settings)}</p>
        <div className="generator-result-actions">
          <Button
            variant="primary"
            icon={Copy}
            onPress={() => {
              void copy(value, passphrase ? "Passphrase" : "Password");
            }}
          >
            Copy
          </Button>
          <Button
            variant="secondary"
            icon={RefreshCw}
            onPress={() => {
              setValue(generatePassword(settings));
            }}
          >
            Generate
          </Button>
        </div>
      </div>

      <div className="generator-controls">
        <RadioGroup
          label="Kind"
          orientation="horizontal"
          value={controls.kind}
          onChange={(kind) => {
            change({ type: "kind", kind });
          }}
          options={[
            { value: "random", label: "Random password" },
            { value: "passphrase", label: "Passphrase" },
          ]}
        />

        {passphrase ? (
          <>
            <CountSlider
              label="Words"
              value={controls.words}
              range={WORDS_RANGE}
              onChange={(value) => {
                change({ type: "words", value });
              }}
            />
            <RadioGroup
              label="Separator"
              orientation="horizontal"
              value={controls.separator}
              onChange={(value) => {
                change({ type: "separator", value });
              }}
              options={SEPARATORS.map((entry) => ({ value: entry.value, label: entry.label }))}
            />
            <div className="generator-switches">
              <Switch
                isSelected={controls.capitalize}
                onChange={(on) => {
                  change({ type: "capitalize", on });
                }}
              >
                Capitalize words
              </Switch>
              <Switch
                isSelected={controls.includeNumber}
                onChange={(on) => {
                  change({ type: "includeNumber", on });
                }}
              >
                Include a number
              </Switch>
            </div>
          </>
        ) : (
          <>
            <CountSlider
              label="Length"
              value={controls.length}
              range={LENGTH_RANGE}
              onChange={(value) => {
                change({ type: "length", value });
              }}
            />
            <fieldset className="generator-switches">
              <legend className="field-label">Characters</legend>
              {(Object.keys(CLASS_LABELS) as ClassName[]).map((name) => (
                <Checkbox
                  key={name}
                  isSelected={controls[name]}
                  isDisabled={classLocked(controls, name)}
                  onChange={(on) => {
                    change({ type: "class", name, on });
                  }}
                >
                  {CLASS_LABELS[name]}
                </Checkbox>
              ))}
            </fieldset>
            <Switch
              isSelected={controls.avoidAmbiguous}
              onChange={(on) => {
                change({ type: "avoidAmbiguous", on });
              }}
            >
              Avoid look-alike characters
            </Switch>
          </>
        )}
      </div>
    </section>
  );
}

interface CountSliderProps {
  label: string;
  value: number;
  range: { min: number; max: number };
  onChange: (value: number) => void;
}

function CountSlider({ label, value, range, onChange }: CountSliderProps) {
  return (
    <Slider
      className="slider"
      value={value}
      minValue={range.min}
      maxValue={range.max}
      step={1}
      onChange={onChange}
    >
      <div className="slider-head">
        <Label className="field-label">{label}</Label>
        <SliderOutput className="slider-output" />
      </div>
      <SliderTrack className="slider-track">
        {({ state }) => (
          <>
            <div className="slider-fill" style={{ width: `${state.getThumbPercent(0) * 100}%` }} />
            <SliderThumb className="slider-thumb" />
          </>
        )}
      </SliderTrack>
    </Slider>
  );
}

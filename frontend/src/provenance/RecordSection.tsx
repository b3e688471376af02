// The archival record's part of the provenance form: every field optional, each checked as it is
// typed, with the problem said under the field.
import { useId } from 'react';
import {
  LOCAL_CONTEXTS_NOTICES,
  PERSON_ROLES,
  recordProblems,
  type ArchivalRecord,
  type Authorship,
  type PersonRole,
  type RecordProblems,
} from './recordTerms';

const FIELD = 'w-full rounded-lg border border-rule bg-paper px-3 py-2 text-sm control-hover';

type TextKey = Exclude<keyof ArchivalRecord, 'people' | 'authorship' | 'notices'>;

const AUTHORSHIP: readonly [Authorship, string][] = [
  ['performer', 'The performer\u2019s own work'],
  ['traditional', 'Traditional'],
  ['unknown', 'Unknown'],
];

interface Props {
  record: ArchivalRecord;
  onChange: (record: ArchivalRecord) => void;
}

function CheckedField(props: {
  label: string;
  value: string;
  problem: string | undefined;
  onChange: (value: string) => void;
  className?: string;
}) {
  const id = useId();
  return (
    <div className={props.className}>
      <input
        type="text"
        placeholder={props.label}
        aria-label={props.label}
        aria-invalid={props.problem !== undefined}
        aria-describedby={props.problem !== undefined ? id : undefined}
        className={`${FIELD} ${props.problem !== undefined ? 'border-red-700' : ''}`}
        value={props.value}
        onChange={(event) => props.onChange(event.target.value)}
      />
      {props.problem !== undefined && (
        <p id={id} className="mt-1 text-xs text-red-700">
          {props.problem}
        </p>
      )}
    </div>
  );
}

const TEXT_FIELDS: readonly [TextKey, string, string?][] = [
  ['recordingDate', 'Recording date (YYYY-MM-DD or YYYY-MM-DDTHH:MM)'],
  ['recordingTimeZone', 'Time zone (e.g. Asia/Tbilisi or +04:00)'],
  ['placeName', 'Place of recording', 'sm:col-span-2'],
  ['latitude', 'Latitude (optional)'],
  ['longitude', 'Longitude (optional)'],
  ['instrument', 'Instrument'],
  ['tuning', 'Tuning'],
  ['language', 'Language of the sung text (BCP 47, e.g. ka)'],
  ['community', 'Community or tradition'],
];

/** The archival record: date, place, people and roles, authorship, instrument, language, consent, notes. */
export function RecordSection({ record, onChange }: Props) {
  const problems: RecordProblems = recordProblems(record);
  const set = <K extends keyof ArchivalRecord>(key: K, value: ArchivalRecord[K]) =>
    onChange({ ...record, [key]: value });
  const setPerson = (index: number, name: string, role: PersonRole) =>
    set(
      'people',
      record.people.map((person, i) => (i === index ? { name, role } : person)),
    );
  return (
    <fieldset className="flex flex-col gap-3 rounded-lg border border-rule p-3">
      <legend className="px-1 text-xs uppercase tracking-[0.16em] text-muted">Archival record</legend>
      <div className="grid grid-cols-1 gap-3 sm:grid-cols-2">
        {TEXT_FIELDS.map(([key, label, className]) => (
          <CheckedField
            key={key}
            label={label}
            value={record[key]}
            problem={problems[key as keyof RecordProblems]}
            onChange={(value) => set(key, value)}
            className={className}
          />
        ))}
        <select
          aria-label="Authorship"
          className={FIELD}
          value={record.authorship}
          onChange={(event) => set('authorship', event.target.value as Authorship)}
        >
          {AUTHORSHIP.map(([value, label]) => (
            <option key={value} value={value}>
              {label}
            </option>
          ))}
        </select>
      </div>
      <div className="flex flex-col gap-2">
        {record.people.map((person, index) => (
          <div key={index} className="flex flex-wrap gap-2">
            <input
              type="text"
              aria-label={`Person ${String(index + 1)} name`}
              placeholder="Name"
              className={`${FIELD} flex-1`}
              value={person.name}
              onChange={(event) => setPerson(index, event.target.value, person.role)}
            />
            <select
              aria-label={`Person ${String(index + 1)} role`}
              className={`${FIELD} w-auto`}
              value={person.role}
              onChange={(event) => setPerson(index, person.name, event.target.value as PersonRole)}
            >
              {PERSON_ROLES.map(({ role, label }) => (
                <option key={role} value={role}>
                  {label}
                </option>
              ))}
            </select>
            <button
              type="button"
              className="text-xs underline underline-offset-2"
              onClick={() =>
                set(
                  'people',
                  record.people.filter((_, i) => i !== index),
                )
              }
            >
              Remove
            </button>
          </div>
        ))}
        <button
          type="button"
          className="self-start text-xs underline underline-offset-2"
          onClick={() => set('people', [...record.people, { name: '', role: 'performer' }])}
        >
          Add a person
        </button>
      </div>
      <textarea
        aria-label="Consent and conditions of use"
        placeholder="Consent and conditions of use"
        className={FIELD}
        rows={2}
        value={record.consentStatement}
        onChange={(event) => set('consentStatement', event.target.value)}
      />
      <div className="flex flex-wrap gap-4 text-xs">
        {LOCAL_CONTEXTS_NOTICES.map((notice) => (
          <label key={notice.id} className="flex items-center gap-2">
            <input
              type="checkbox"
              checked={record.notices.includes(notice.id)}
              onChange={(event) =>
                set(
                  'notices',
                  event.target.checked
                    ? [...record.notices, notice.id]
                    : record.notices.filter((id) => id !== notice.id),
                )
              }
            />
            <a href={notice.url} target="_blank" rel="noreferrer" className="underline underline-offset-2">
              {notice.name}
            </a>
          </label>
        ))}
      </div>
      <textarea
        aria-label="Notes"
        placeholder="Notes"
        className={FIELD}
        rows={2}
        value={record.notes}
        onChange={(event) => set('notes', event.target.value)}
      />
    </fieldset>
  );
}

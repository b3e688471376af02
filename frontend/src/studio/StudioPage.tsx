export function StudioPage() {
  return (
    <main className="min-h-screen bg-paper px-4 py-6 sm:px-8">
      <div className="mx-auto flex max-w-[72rem] flex-col gap-6">
        <header className="flex flex-wrap items-center justify-between gap-4 border-b border-ink pb-4">
          <div>
            <p className="text-xs tracking-[0.16em] text-muted uppercase">
              Cantora · Desktop Studio (Web Preview)
            </p>
            <h1 className="mt-1 font-serif text-[1.875rem] leading-[1.2] font-normal">Cantora Studio</h1>
          </div>
        </header>
      </div>
    </main>
  );
}
